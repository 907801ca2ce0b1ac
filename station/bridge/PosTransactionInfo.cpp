/*
 * Counts display lines as 1 plus each "\r\n", so an empty text is one line.
 */
#include "station/bridge/PosTransactionInfo.h"

int CountPosLines(const std::string& text)
{
    int lines = 1;
    // The search resumes after each pair, so "\r\n\r\n" counts 2 and gives 3 lines.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}
