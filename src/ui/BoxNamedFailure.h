#pragma once

#include "DataError.h"

class QWidget;

// A failure of the database as the clerk reads it in `window`: a text that the server cannot store
// (one that holds the character NUL, pasted from another program) is told by the caption of the box
// that holds it; any other failure is told as it is.
DataError toldByBox(const DataError& error, const QWidget* window);
