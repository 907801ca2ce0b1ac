/*
 * Turns point-of-sale text into display lines. The text is cut at line ends with SplitByAny and,
 * for live packets, also at the block markers. The start and end markers are then removed, and the
 * padding marker last. The order matters: RemoveBlockMarkers deletes entries its removal empties,
 * while RemoveNullMarkers keeps them, so a line of padding alone survives as an empty line.
 * SplitPOSTextBlocks serves packet text and sets the caller's block flags. BuildMetadataTextBlock
 * serves query records through their byte ranges.
 */
#include "station/bridge/PosTextSplit.h"

#include "station/core/PosTextMarkers.h"

namespace {

// Earliest occurrence of a or b from `from`; -1 when neither occurs.
qsizetype FindEarliest(const QString& text, const QString& a, const QString& b, qsizetype from, bool& isA)
{
    // Both separators are searched from the same position. Matching is case-sensitive.
    const qsizetype atA = text.indexOf(a, from, Qt::CaseSensitive);
    const qsizetype atB = text.indexOf(b, from, Qt::CaseSensitive);
    if (atA < 0 && atB < 0)
        return -1;
    // When both separators start at the same index, a wins.
    isA = atA >= 0 && (atB < 0 || atA <= atB);
    return isA ? atA : atB;
}

bool EndsWithLineEnd(const QString& text)
{
    return text.endsWith(PosTextMarkers::kLineSeparators[0]) || text.endsWith(PosTextMarkers::kLineSeparators[1]);
}

} // namespace

QList<QString> SplitByAny(const QString& text, const QString& a, const QString& b, bool keep)
{
    // An empty text still yields one empty piece, so callers append one empty line for it.
    if (text.isEmpty())
        return {QString()};
    // A text equal to a separator comes back as that one piece even without keep.
    if (text == a || text == b)
        return {text};
    QList<QString> pieces;
    qsizetype position = 0;
    for (;;) {
        bool isA = false;
        const qsizetype at = FindEarliest(text, a, b, position, isA);
        if (at < 0)
            break;
        const QString& separator = isA ? a : b;
        // Adjacent separators give an empty piece between them: with separator "|", "x||y" splits
        // into "x", "" and "y".
        pieces.append(text.mid(position, at - position));
        if (keep)
            pieces.append(separator);
        position = at + separator.size();
    }
    // A trailing separator leaves position at the end, so "x|" gives only "x".
    if (position < text.size())
        pieces.append(text.mid(position));
    return pieces;
}

void SplitPOSLines(uint64_t key, bool markerFlag, POSTextEntryList& list, const QString& text)
{
    const QList<QString> lines =
        SplitByAny(text, PosTextMarkers::kLineSeparators[0], PosTextMarkers::kLineSeparators[1], false);
    // Without the marker flag the lines are appended as found. The trailing empty entry below is
    // never added.
    if (!markerFlag) {
        for (const QString& line : lines)
            list.append(POSTextEntry{line, key, 0, false});
        return;
    }
    for (const QString& line : lines) {
        const QList<QString> pieces =
            SplitByAny(line, PosTextMarkers::kMarkerPair[0], PosTextMarkers::kMarkerPair[1], true);
        for (const QString& piece : pieces)
            list.append(POSTextEntry{piece, key, 0, false});
    }
    // The size check counts entries already in the list before this call as well.
    if (list.size() > 1 && EndsWithLineEnd(text))
        list.append(POSTextEntry{QString(), key, 0, false});
}

void SplitPOSTextBlocks(std::string& out, uint64_t key, const char* bytes, int length, bool& started, bool& ended)
{
    POSTextEntryList pieces;
    // A negative length is read as zero, so the text is empty and yields one empty piece.
    const QString text = QString::fromUtf8(bytes, length > 0 ? length : 0);
    SplitPOSLines(key, true, pieces, text);

    POSTextEntryList result;
    for (const POSTextEntry& entry : pieces) {
        // A start marker sets both flags. If it is the first piece, an empty marker entry goes
        // before it. That entry survives marker removal, so the output then begins with an empty
        // line.
        if (entry.text == PosTextMarkers::kStart) {
            started = true;
            ended = true;
            if (result.isEmpty())
                result.append(POSTextEntry{QString(), key, 0, true});
        } else if (entry.text == PosTextMarkers::kEnd) {
            ended = true;
        }
        result.append(entry);
    }
    // A single empty entry, as from an empty packet, yields no lines and an empty output.
    if (result.size() == 1 && result.front().text.isEmpty())
        result.clear();
    RemoveBlockMarkers(result);
    RemoveNullMarkers(result);

    // The output is replaced, not appended to, even when no lines remain.
    out.clear();
    for (const POSTextEntry& entry : result) {
        // The station's 8-bit code page is UTF-8.
        out += entry.text.toStdString();
        out += "\r\n";
    }
}

void RemoveBlockMarkers(POSTextEntryList& list)
{
    // A lone end marker becomes one empty marker entry, so SplitPOSTextBlocks outputs "\r\n" for
    // it.
    if (list.size() == 1 && list.front().text == PosTextMarkers::kEnd) {
        list.front().text.clear();
        list.front().marker = true;
        return;
    }
    for (auto it = list.begin(); it != list.end();) {
        bool removedAny = false;
        for (const QString& marker : PosTextMarkers::kMarkerPair) {
            // QString::remove deletes every occurrence of the marker in the entry.
            if (it->text.contains(marker)) {
                it->text.remove(marker);
                removedAny = true;
            }
        }
        // Only entries emptied by this removal go. Entries that were already empty, such as blank
        // lines, stay.
        if (removedAny && it->text.isEmpty())
            it = list.erase(it);
        else
            ++it;
    }
}

void RemoveNullMarkers(POSTextEntryList& list)
{
    for (POSTextEntry& entry : list)
        entry.text.remove(PosTextMarkers::kNull);
}

void BuildMetadataTextBlock(MetadataTextBlock& block, const char* data, uint32_t dataLength, uint32_t count,
                           const MetadataTextRange* ranges)
{
    // With no ranges or no data the block is left as it was, including its valid flag.
    if (count == 0 || ranges == nullptr || data == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const MetadataTextRange& range = ranges[i];
        // Offsets come from another library's record; never read outside the
        // data because of one.
        if (range.first > range.last || range.last >= dataLength)
            continue;
        const QString text = QString::fromUtf8(data + range.first, range.last - range.first + 1);
        SplitPOSLines(range.time, false, block.lines, text);
    }
    // The times come from the first and last ranges even when those were skipped. The block is
    // marked valid even if every range was skipped.
    block.firstTime = ranges[0].time;
    block.lastTime = ranges[count - 1].time;
    block.valid = true;
    RemoveBlockMarkers(block.lines);
    RemoveNullMarkers(block.lines);
}
