/*
 * Serializes progress texts and problem messages on standard error under one lock, remembering
 * whether the last progress text left its line open so that a problem message closes that line
 * first.
 */
#include "ProblemMessage.h"

#include <iostream>
#include <mutex>

namespace {

std::mutex g_lock;
bool g_lineOpen = false;  // the last progress text did not end its line

} // namespace

void PrintProgressText(std::string_view text)
{
    const std::lock_guard lock(g_lock);
    std::cerr << text;
    std::cerr.flush();
    // An empty text has no last character, so the open-line state stays as it was.
    if (!text.empty())
        g_lineOpen = text.back() != '\n';
}

void PrintProblem(const std::string& text)
{
    const std::lock_guard lock(g_lock);
    if (g_lineOpen)
        std::cerr << "\n";
    g_lineOpen = false;
    std::cerr << "xaagentctl: " << text << "\n";
    std::cerr.flush();
}

std::string PicturesAsked(int pictures, int wanted)
{
    return std::to_string(pictures) + " of the " + std::to_string(wanted) + " pictures asked";
}

void PrintStreamEnded(int pictures, int wanted, const std::string& why)
{
    PrintProblem("the stream ended after " + PicturesAsked(pictures, wanted) + ": " + why);
}
