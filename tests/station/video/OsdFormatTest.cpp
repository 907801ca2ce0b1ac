/*
 * Checks CXaOsdFormat's font settings and its date and time text, and the static format pointer
 * held by CXaOSD. The screen resolution is static state shared by every format. Font tests
 * therefore set it with SetScreenDpi before building a format, and put it back to 96 so later
 * tests see the default heights. Text tests build a std::tm and an XaOsdOptions with the local
 * helpers. They compare FormatDateTime output with literal strings, with a locale lacking
 * day-period names, and with Python's strftime.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "station/video/OsdFormat.h"
#include "station/video/XaOSD.h"
#include "tests/support/Python.h"

namespace {

// tm_year counts from 1900 and tm_mon from 0, so 2024-03-07 becomes year 124, month 2. Weekday,
// year day and the DST flag stay zero from the value-initialisation.
std::tm MakeTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// The display is always switched on here; a test that needs it off clears osdEnabled afterwards,
// as OffOrNothingShownGivesEmptyText does.
XaOsdOptions Options(int showDate, int showTime, int index, int use24Hour)
{
    XaOsdOptions options;
    options.osdEnabled = 1;
    options.showDate = showDate;
    options.showTime = showTime;
    options.dateFormatIndex = index;
    options.use24Hour = use24Hour;
    return options;
}

// A locale whose day-period names are empty, as some languages have them.
class NoDayPeriod : public std::time_put<char> {
protected:
    // Writes nothing for the %p conversion and hands every other conversion to the standard facet,
    // so digits and month names stay as in the base locale.
    iter_type do_put(iter_type out, std::ios_base& stream, char_type fill, const std::tm* time, char format,
                     char modifier) const override
    {
        if (format == 'p')
            return out;
        return std::time_put<char>::do_put(out, stream, fill, time, format, modifier);
    }
};

} // namespace

TEST(OsdFormat, DefaultsAndFonts)
{
    // Set before the format is built because the fonts are made from it: heights are the point
    // size scaled by dpi / 72 and negated, so 9 * 96 / 72 = 12 gives -12.
    CXaOsdFormat::SetScreenDpi(96);
    CXaOsdFormat format;
    EXPECT_EQ(format.FaceName(), "Tahoma");
    EXPECT_EQ(format.PointSize(), 9);
    EXPECT_EQ(format.Bold(), 1);
    EXPECT_EQ(format.Edge(), 1);
    EXPECT_EQ(format.TextColor(), 0x0080FFFFu);
    EXPECT_EQ(format.BackgroundColor(), 0x00FF0000u);
    EXPECT_EQ(format.Opacity(), 40);
    ASSERT_TRUE(format.MainFont().has_value());
    EXPECT_EQ(format.MainFont()->faceName, "Tahoma");
    EXPECT_EQ(format.MainFont()->height, -12);  // 9 pt at 96 dpi
    EXPECT_EQ(format.MainFont()->weight, 700);
    EXPECT_EQ(format.MainFont()->charSet, 1);
    const int fixedHeights[] = {-11, -16, -24};  // 8, 12, 18 pt; 8 pt rounds 10.67 up
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(format.FixedFont(i).has_value());
        EXPECT_EQ(format.FixedFont(i)->height, fixedHeights[i]);
    }
}

TEST(OsdFormat, CreateScaledFontRefusesBadValuesAndKeepsSameOnes)
{
    struct Case {
        std::string face;
        int size;
        bool accepted;
    };
    // Face names of 1 to 127 characters and sizes of 1 to 128 points are accepted. A refused call
    // leaves the default face, size and italic flag as they were.
    const Case cases[] = {
        {"", 9, false},
        {std::string(128, 'a'), 9, false},
        {std::string(127, 'a'), 9, true},
        {"Times", 0, false},
        {"Times", 129, false},
        {"Times", 1, true},
        {"Times", 128, true},
    };
    // A fresh format per case, so a refused call is checked against the defaults and not against
    // the previous accepted case.
    for (const Case& c : cases) {
        CXaOsdFormat format;
        EXPECT_EQ(format.CreateScaledFont(c.face, c.size, 0, 1, 0, 0), c.accepted) << c.face.size() << " " << c.size;
        EXPECT_EQ(format.FaceName(), c.accepted ? c.face : "Tahoma");
        EXPECT_EQ(format.PointSize(), c.accepted ? c.size : 9);
        EXPECT_EQ(format.Italic(), c.accepted ? 1 : 0);
    }

    CXaOsdFormat::SetScreenDpi(96);
    CXaOsdFormat format;
    ASSERT_TRUE(format.CreateScaledFont("Times", 12, 0, 0, 0, 0));
    EXPECT_EQ(format.MainFont()->height, -16);
    EXPECT_EQ(format.MainFont()->weight, 400);
    // The same values keep the fonts made before, even at another resolution.
    CXaOsdFormat::SetScreenDpi(120);
    EXPECT_TRUE(format.CreateScaledFont("Times", 12, 0, 0, 0, 0));
    EXPECT_EQ(format.MainFont()->height, -16);
    // Edge is compared: a new value makes the fonts again.
    EXPECT_TRUE(format.CreateScaledFont("Times", 12, 0, 0, 1, 0));
    // The changed edge value rebuilds the fonts at the current 120 dpi: 12 * 120 / 72 = 20, hence
    // -20.
    EXPECT_EQ(format.MainFont()->height, -20);
    // Restores the default so tests run after this one get 96 dpi heights.
    CXaOsdFormat::SetScreenDpi(96);
}

TEST(OsdFormat, OpacityIsClamped)
{
    CXaOsdFormat format;
    // Opacity is held in 0..255: 300 becomes 255 and -5 becomes 0.
    format.SetOpacity(300);
    EXPECT_EQ(format.Opacity(), 255);
    format.SetOpacity(-5);
    EXPECT_EQ(format.Opacity(), 0);
}

TEST(OsdFormat, OffOrNothingShownGivesEmptyText)
{
    CXaOsdFormat format;
    const std::tm time = MakeTime(2024, 3, 7, 14, 5, 9);
    XaOsdOptions off = Options(1, 1, 0, 1);
    off.osdEnabled = 0;
    EXPECT_EQ(format.FormatDateTime(time, off), "");
    EXPECT_EQ(format.FormatDateTime(time, Options(0, 0, 0, 1)), "");
    EXPECT_EQ(format.FormatDateTime(time, Options(0, 1, 0, 1)), "14:05:09");
    EXPECT_EQ(format.FormatDateTime(time, Options(1, 0, 0, 1)), "2024/03/07");
    // Date format indexes outside the five styles, 7 here and -1 below, fall back to the first,
    // year/month/day style. Without 24-hour time, 14:05:09 is written as PM02:05:09, with the day
    // period glued in front.
    EXPECT_EQ(format.FormatDateTime(time, Options(1, 1, 7, 0)), "2024/03/07 PM02:05:09");
    EXPECT_EQ(format.FormatDateTime(time, Options(1, 1, -1, 0)), "2024/03/07 PM02:05:09");
}

TEST(OsdFormat, EmptyDayPeriodFallsBackToAmPm)
{
    CXaOsdFormat format;
    // The locale takes ownership of the facet, so the new has no matching delete.
    const std::locale noPeriod(std::locale::classic(), new NoDayPeriod);
    EXPECT_EQ(format.FormatDateTime(MakeTime(2024, 3, 7, 14, 5, 9), Options(0, 1, 0, 0), noPeriod), "PM02:05:09");
    // Midnight shows as AM12 and noon as PM12, the two edges of the 12-hour fallback.
    EXPECT_EQ(format.FormatDateTime(MakeTime(2024, 3, 7, 0, 0, 0), Options(0, 1, 0, 0), noPeriod), "AM12:00:00");
    EXPECT_EQ(format.FormatDateTime(MakeTime(2024, 3, 7, 11, 59, 59), Options(0, 1, 0, 0), noPeriod), "AM11:59:59");
    EXPECT_EQ(format.FormatDateTime(MakeTime(2024, 3, 7, 12, 0, 0), Options(0, 1, 0, 0), noPeriod), "PM12:00:00");
}

// Every style against Python's strftime in the C locale, composed by the same
// rule: date, one blank, then "%H:%M:%S" or the day period glued to
// "%I:%M:%S".
TEST(OsdFormat, MatchesPythonStrftimeInTheCLocale)
{
    const int times[][6] = {
        {2024, 3, 7, 14, 5, 9},  {1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 0},   {2024, 2, 29, 12, 0, 0},
        {2023, 4, 15, 11, 59, 59}, {2021, 5, 3, 1, 2, 3},    {2022, 6, 30, 13, 0, 1},  {2020, 7, 4, 9, 9, 9},
        {2019, 8, 18, 21, 30, 0},  {2018, 9, 9, 12, 59, 58},  {2017, 10, 10, 10, 10, 10}, {2016, 11, 11, 0, 59, 1},
    };
    std::ostringstream input;
    std::vector<std::string> mine;
    CXaOsdFormat format;
    // 12 times, 5 styles and both clock modes give 120 cases. Each case writes one line of eight
    // integers for Python and one result into mine, in the same order.
    for (const auto& t : times) {
        for (int index = 0; index < 5; ++index) {
            for (int use24 = 0; use24 < 2; ++use24) {
                input << t[0] << ' ' << t[1] << ' ' << t[2] << ' ' << t[3] << ' ' << t[4] << ' ' << t[5] << ' '
                      << index << ' ' << use24 << '\n';
                mine.push_back(format.FormatDateTime(MakeTime(t[0], t[1], t[2], t[3], t[4], t[5]),
                                                     Options(1, 1, index, use24)));
            }
        }
    }
    // The tuple adds weekday 0, year day 1 and DST -1 to fill the nine fields time.strftime takes;
    // none of the conversions used reads them.
    const std::string script = R"(
import locale, sys, time
locale.setlocale(locale.LC_ALL, 'C')
styles = ['%Y/%m/%d', '%m/%d/%Y', '%d/%m/%Y', '%b %d,%Y', '%d %b,%Y']
for line in open(sys.argv[1]):
    y, mo, d, h, mi, s, index, use24 = map(int, line.split())
    t = (y, mo, d, h, mi, s, 0, 1, -1)
    clock = time.strftime('%H:%M:%S', t) if use24 else time.strftime('%p', t) + time.strftime('%I:%M:%S', t)
    print(time.strftime(styles[index], t) + ' ' + clock)
)";
    const std::vector<std::string> expected = xatest::AskPython(script, input.str());
    // Checking the sizes first stops the test on a failed or short Python run, instead of
    // reporting a mismatch for every case.
    ASSERT_EQ(expected.size(), mine.size());
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(mine[i], expected[i]) << "case " << i;
}

TEST(XaOSD, HoldsThePointerItIsGiven)
{
    CXaOsdFormat format;
    // Clearing the pointer at the end leaves no pointer to the local format once the test returns.
    CXaOSD::SetXaOsdFormat(&format);
    EXPECT_EQ(CXaOSD::GetXaOsdFormat(), &format);
    CXaOSD::SetXaOsdFormat(nullptr);
    EXPECT_EQ(CXaOSD::GetXaOsdFormat(), nullptr);
}
