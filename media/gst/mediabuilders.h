#pragma once

#include "media/gst/stream.h"

#include <vector>

// Building each kind of medium: its pipeline, prerolled, and what opening it
// finds out (its name, length, table of contents, clip size).
namespace mci::gst {

// Every element a kind of medium is built from, with the shared output's
// sink (a fakesink with `fakeSinks`).
std::vector<const char *> elementsFor(MediumKind kind, bool fakeSinks);

// Builds the medium `opening` asks for into `stream` and prerolls it within
// the opening's deadline; the outcome is in stream.error. On the medium's
// strand: it may wait on a file that does not answer.
void openStream(const Opening &opening, Stream &stream);

}  // namespace mci::gst
