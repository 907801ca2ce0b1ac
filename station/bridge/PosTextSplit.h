#pragma once
// Splitting of point-of-sale and metadata text into display lines and blocks.
// A server brackets the receipt of one transaction with "[# Start #]" and
// "[# End #]" and pads lines with "[# NULL #]"; none of the markers is shown.
#include <QList>
#include <QString>

#include <cstdint>
#include <string>

// One piece of text while splitting; the key is the time of the text it came
// from.
struct POSTextEntry {
    QString text;
    uint64_t key = 0;
    uint32_t value = 0;
    bool marker = false;
};

using POSTextEntryList = QList<POSTextEntry>;

// The lines of one metadata query record with the times of its first and last
// text range.
struct MetadataTextBlock {
    POSTextEntryList lines;
    uint64_t firstTime = 0;
    uint64_t lastTime = 0;
    bool valid = false;
};

// One text range of a metadata query record: its time and the offsets of its
// first and last byte in the record's data.
struct MetadataTextRange {
    uint64_t time = 0;
    uint32_t first = 0;
    uint32_t last = 0;
};

// Pieces of the text between the earliest occurrences of either separator
// (the first one wins a tie). With keep, each separator found becomes a piece
// of its own. An empty text gives one empty piece; a text equal to a
// separator gives that one piece; a trailing separator gives no empty piece.
QList<QString> SplitByAny(const QString& text, const QString& a, const QString& b, bool keep);

// Appends the lines of the text ("\r\n" or a lone "\n" ends a line). With the
// marker flag every line is cut further at the block markers (kept as pieces),
// and a text of more than one piece that ends with a line end gets one empty
// entry at the end.
void SplitPOSLines(uint64_t key, bool markerFlag, POSTextEntryList& list, const QString& text);

// The display text of a metadata packet: UTF-8 bytes in, every remaining line
// followed by "\r\n" out. The flags are only ever set (to true): started by a
// start marker, ended by a start or end marker.
void SplitPOSTextBlocks(std::string& out, uint64_t key, const char* bytes, int length, bool& started, bool& ended);

// Removes the start and end markers; an entry that becomes empty by it goes.
// A list holding nothing but an end marker keeps one empty marker entry.
void RemoveBlockMarkers(POSTextEntryList& list);
// Removes the padding marker; entries stay, also when they become empty.
void RemoveNullMarkers(POSTextEntryList& list);

// Fills the block from the text ranges of a metadata query record. A range
// whose offsets do not lie inside the data (or run backwards) is skipped.
void BuildMetadataTextBlock(MetadataTextBlock& block, const char* data, uint32_t dataLength, uint32_t count,
                           const MetadataTextRange* ranges);
