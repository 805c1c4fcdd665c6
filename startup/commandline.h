#pragma once

#include <QString>

// Everything after the program's name, joined with single spaces into the
// one command-line text. Each argument is decoded with pathcodec, so a path
// whose bytes are not UTF-8 names the same file again.
QString commandLineText(int argc, const char *const *argv);
