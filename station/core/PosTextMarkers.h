#pragma once
// Markers of the point-of-sale text that servers send between the receipt
// lines. Read-only after static initialisation; copies share the data through
// QString's atomic reference count, so worker threads may take them freely.
//
// Inline variables of one header are initialised in the order they stand here,
// which the marker pair relies on: it copies the start and end markers.
#include <QString>

namespace PosTextMarkers {

// A text item equal to it opens a block of point-of-sale text.
inline const QString kStart = QStringLiteral("[# Start #]");
// A text item equal to it closes the block.
inline const QString kEnd = QStringLiteral("[# End #]");
// Padding the server puts into lines; removed before a line is shown.
inline const QString kNull = QStringLiteral("[# NULL #]");

// The received text is cut into lines at the earliest of these. "\r\n" comes
// first so that a carriage return and line feed always count as one break.
inline const QString kLineSeparators[2] = {QStringLiteral("\r\n"), QStringLiteral("\n")};

// Each line is cut at either marker, the marker becoming an item of its own.
inline const QString kMarkerPair[2] = {kStart, kEnd};

} // namespace PosTextMarkers
