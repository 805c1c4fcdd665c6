#pragma once

class QListWidget;

// Makes a list of full paths show each path as the user reads it
// (pathcodec::displayPath), while its entries keep the texts that open the
// files.
void showPathsReadably(QListWidget *list);
