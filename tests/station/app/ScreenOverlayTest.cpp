/*
 * Tests the overlay that paints each pane's state text, caption, event text, point-of-sale text
 * and analytics through a painter. The fixture builds a test host and logs it in, then applies the
 * kGrid layout. It wires the overlay to a scripted live view, the host's server, a CMatrixConfig
 * and clocks the test controls. The scripted live view passes the view manager and layout through
 * to the host's recording live view, but media state, bit rates and event messages are set by the
 * test. Each test shows cameras through host requests and waits for the command queue to drain. It
 * then calls OnScreenPaint with a RecordingPainter and checks the recorded calls, changing ticks
 * or the text session's clock to drive blinking and scrolling.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "station/app/ScreenOverlay.h"
#include "station/bridge/TextSessionClient.h"
#include "station/overlay/MatrixIVSDataManager.h"
#include "tests/station/command/fakes/MatrixTestServer.h"
#include "tests/station/overlay/VCAConfigBuilder.h"
#include "tests/support/WaitUntil.h"
#include "xasp/PasswordCipher.h"

namespace screen_overlay_test {
namespace {

using xatest::CameraId;

// Used both for the view manager's layout and for the pane-analytics flags, so the two refer to
// the same grid.
constexpr int kGrid = 6; // 16 panes

// What the overlay asked the painter to do, in order.
struct Drawn {
    // Only the three values RecordingPainter writes occur; fields that do not apply to a kind keep
    // their default values.
    std::string kind; // "text", "fill", "frame"
    std::wstring text;
    PainterPoint at;
    PainterRect rect;
    RendererFontDesc font;
    RendererTextStyle style;
    COLORREF colour = 0;
    int alpha = 0;
};

// Measures text as 2/3 of the point size wide per character and the point
// size high, so layouts can be worked out by hand.
class RecordingPainter : public IGraphicsPainter {
public:
    void BeginScene() override {}
    void EndScene() override {}
    bool SelectFillBitmap(unsigned) override { return false; }
    void DrawLine(const PainterPoint*, const PainterPoint*, COLORREF) override {}
    void DrawLines(const PainterPoint*, int, COLORREF) override {}
    void DrawPolygon(const PainterPoint*, int, COLORREF) override {}
    void FillPolygon(const PainterPoint*, int, COLORREF, int) override {}
    // Outlines are recorded as "frame", which the Mdx shape test filters on.
    void DrawRect(const PainterRect* rect, COLORREF colour) override
    {
        Drawn d;
        d.kind = "frame";
        d.rect = *rect;
        d.colour = colour;
        drawn.push_back(d);
    }
    void FillRect(const PainterRect* rect, COLORREF colour, int alpha) override
    {
        Drawn d;
        d.kind = "fill";
        d.rect = *rect;
        d.colour = colour;
        d.alpha = alpha;
        drawn.push_back(d);
    }
    void FillRects(const PainterRect*, int, COLORREF, int) override {}
    // The text is copied by the given length, not up to a terminator, so it matches exactly what
    // the overlay passed.
    void DrawText(const wchar_t* text, int length, const PainterPoint* at, const RendererFontDesc* font,
                  const RendererTextStyle* style) override
    {
        Drawn d;
        d.kind = "text";
        d.text.assign(text, static_cast<size_t>(length));
        d.at = *at;
        d.font = *font;
        d.style = *style;
        drawn.push_back(d);
    }
    void PrepareBitmap(unsigned, int[2]) override {}
    void DrawBitmap(unsigned, const PainterRect*) override {}
    void DrawGdiplusBitmap(const QImage*, const PainterRect*) override {}
    // A length below 1 means a terminated string and is measured with wcslen. Example:
    // "Connecting" at 72 points gives 10 * 72 * 2 / 3 = 480 wide and 72 high. The multiplication
    // comes before the division, so no fraction is lost.
    bool GetTextExtent(const wchar_t* text, int length, const RendererFontDesc* font, int size[2]) override
    {
        size[0] = static_cast<int>(length < 1 ? std::wcslen(text) : static_cast<size_t>(length)) * font->size * 2 / 3;
        size[1] = font->size;
        return true;
    }

    // Fills, frames and texts are kept together in drawn; this keeps only the texts, in drawing
    // order.
    std::vector<Drawn> Texts() const
    {
        std::vector<Drawn> texts;
        for (const Drawn& d : drawn)
            if (d.kind == "text")
                texts.push_back(d);
        return texts;
    }
    // Tests clear this between paints when they reuse one painter.
    std::vector<Drawn> drawn;
};

// The real live view's view manager, with the media state, bit rates and
// event messages of each channel set by the test.
class ScriptedLiveView : public ILiveView {
public:
    // The inner live view is held by reference and must outlive this object; the fixture's member
    // order guarantees that.
    explicit ScriptedLiveView(xatest::RecordingLiveView& inner) : m_inner(inner) {}
    int Connect(uint32_t, int, const std::string&, int, uint64_t, uint64_t, int) override { return 0; }
    int DisconnectChannel(int) override { return 1; }
    int DisconnectAll() override { return 1; }
    void SetChannelClient(int, IXASPClient*) override {}
    bool SetChannelServer(int, const std::string&, const int[4]) override { return true; }
    // A channel counts as having media when its key is present; the stored bool is never read.
    bool CheckChannelState(int channel) override { return media.count(channel) != 0; }
    // Checks with count before indexing, because operator[] would insert a zero entry for an
    // unknown channel.
    float GetChannelBitrate(int channel) override { return bitrates.count(channel) ? bitrates[channel] : 0.0f; }
    void UpdateBitrates() override {}
    void StopAll() override {}
    IViewMgr* GetFirstViewMgr() override { return m_inner.GetFirstViewMgr(); }
    int GetLayoutType(int screen) override { return m_inner.GetLayoutType(screen); }
    void SetScreenValue(int) override {}
    void MovePane(int, int, int) override {}
    int GetRecordType(uint32_t, uint32_t, int) override { return 500; }
    int PeekChannelMessage(uint32_t slot, uint32_t device, std::string& text, std::vector<uint32_t>&, int& kind,
                           int extra[3]) override
    {
        // Messages are keyed by (slot, device), not by cell, so a test sets {0, device} for a
        // camera on slot 0. The returned text is left in the map and is found again on every
        // paint.
        const auto found = messages.find({slot, device});
        if (found == messages.end())
            return 0;
        text = found->second;
        kind = 0;
        extra[0] = 1;
        return 1;
    }
    void PausePreviewThread() override {}
    void StartPreviewThread() override {}
    void EnablePostProcess(IViewMgr*, int) override {}

    // Keyed by cell index, as returned by CellOf.
    std::map<int, bool> media;
    std::map<int, float> bitrates;
    std::map<std::pair<uint32_t, uint32_t>, std::string> messages;

private:
    xatest::RecordingLiveView& m_inner;
};

class ScreenOverlayTest : public ::testing::Test {
protected:
    // Members are built in declaration order. host comes first because config reads its data path,
    // and scripted is built before overlay, which receives it. The Clocks lambda captures this and
    // reads ticks only when it is called, so ticks being initialised after overlay is harmless.
    ScreenOverlayTest() : scripted(host.liveView), overlay(scripted, host.server, config, Clocks())
    {
        // Logs in before changing the layout so that later Show requests carry a valid session.
        host.Login();
        host.liveView.ViewMgr().SetLayout(kGrid);
        // Without a ready window OnScreenPaint draws nothing at all, as StateTexts checks at its
        // end.
        overlay.SetWindowReady(true);
        // With the caption off, state-text tests see exactly one text per pane.
        DisplayOptions options; // captions off unless a test wants them
        options.displayCameraCaption = 0;
        config.SetDisplayOptions(options);
    }

    CScreenOverlay::Clocks Clocks()
    {
        CScreenOverlay::Clocks clocks;
        // Reads the fixture's ticks on each call, so a test moves the blink clock by assigning
        // ticks.
        clocks.ticks = [this] { return ticks; };
        clocks.now = [] { return std::time_t(1710495012); }; // 2024-03-15 09:30:12 UTC
        return clocks;
    }

    void Show(int device, int pane, xatest::Headers extra = {})
    {
        // A failing ASSERT here returns from this helper only. The queue wait ensures the server
        // has applied the show before the next paint.
        ASSERT_NE(host.Show("10.0.0.1", device, pane, std::move(extra)).find("200 OK"), std::string::npos);
        ASSERT_TRUE(host.WaitQueueIdle());
    }

    RecordingPainter Paint(int pane, int width = 480, int height = 270)
    {
        RecordingPainter painter;
        // The pane is placed at (100, 50) with the given size, 480 x 270 by default; caption and
        // POS coordinates in the tests are relative to this.
        const RendererDrawInfo info{0, pane, 100, 50, 100 + width, 50 + height};
        overlay.OnScreenPaint(painter, info);
        return painter;
    }

    int CellOf(int device)
    {
        MatrixCameraInfo camera;
        // Only the cell index is used; the lookup's return value is ignored.
        host.server.FindCellByDevice(0, CameraId("10.0.0.1", device), camera);
        return camera.cellIndex;
    }

    xatest::MatrixTestServer host;
    // A cheaper hash cost than a production setting is used.
    CMatrixConfig config{CMatrixConfig::Options{host.data.Path().string(), "pw", nullptr, PasswordHashCost::Interactive()}};
    ScriptedLiveView scripted;
    CScreenOverlay overlay;
    uint32_t ticks = 0;
};

// The state of each pane: nothing for an empty pane or one with pictures,
// "Connecting" until pictures come, "Disconnect" (or "No Data" for a
// recorded stream) once the stream was lost; red 72-point bold Tahoma
// centred in the pane.
TEST_F(ScreenOverlayTest, StateTexts)
{
    // Device 1 gets neither media nor the reconnect flag, so it stays at "Connecting".
    Show(1, 0);
    // A "Recorded" profile together with the reconnect flag gives "No Data"; the "Record1x"
    // profile on pane 2 does not and gives "Disconnect".
    Show(2, 1, {{"CurrProfile", "Recorded"}});
    Show(3, 2, {{"CurrProfile", "Record1x"}});
    Show(4, 3);
    host.server.SetCellReconnectFlag(CellOf(2), 1);
    host.server.SetCellReconnectFlag(CellOf(3), 1);
    // Media on device 4's cell suppresses its state text. Pane 9 shows nothing at all.
    scripted.media[CellOf(4)] = true;

    const struct {
        int pane;
        const wchar_t* text;
    } cases[] = {{0, L"Connecting"}, {1, L"No Data"}, {2, L"Disconnect"}, {3, nullptr}, {9, nullptr}};
    for (const auto& c : cases) {
        const std::vector<Drawn> texts = Paint(c.pane).Texts();
        if (c.text == nullptr) {
            EXPECT_TRUE(texts.empty()) << c.pane;
            continue;
        }
        // Exactly one text per pane, because the fixture turned the caption off.
        ASSERT_EQ(texts.size(), 1u) << c.pane;
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_STREQ(texts[0].font.faceName, "Tahoma");
        EXPECT_EQ(texts[0].font.bold, 1);
        EXPECT_EQ(texts[0].style.textColour, 0x4040FFu);
    }
    // Checks drawn rather than Texts, so no fill or frame may be painted either.
    overlay.SetWindowReady(false);
    EXPECT_TRUE(Paint(0).drawn.empty());
}

// A long text in a small pane shrinks to the pane's width less 8 pixels and
// a seventh of its height, and stays centred.
TEST_F(ScreenOverlayTest, CentredTextShrinksToThePane)
{
    RecordingPainter painter;
    // "Connecting" at 72 points measures 480 x 72 here.
    const RendererDrawInfo wide{0, 0, 0, 0, 1000, 1000};
    // 1000 x 1000 pane: x = (1000 - 480) / 2 = 260 and y = (1000 - 72) / 2 = 464, with no
    // shrinking.
    CScreenOverlay::DrawCenteredText(painter, wide, L"Connecting");
    ASSERT_EQ(painter.Texts().size(), 1u);
    EXPECT_EQ(painter.Texts()[0].font.size, 72);
    EXPECT_EQ(painter.Texts()[0].at.x, 260);
    EXPECT_EQ(painter.Texts()[0].at.y, 464);

    painter.drawn.clear();
    // The allowed width is 248 - 8 = 240. At 36 points the text is 10 * 36 * 2 / 3 = 240 wide, so
    // x = 10 + (248 - 240) / 2 = 14.
    const RendererDrawInfo narrow{0, 0, 10, 20, 10 + 248, 20 + 700}; // width bound: 240 / 480 * 72 = 36
    CScreenOverlay::DrawCenteredText(painter, narrow, L"Connecting");
    EXPECT_EQ(painter.Texts()[0].font.size, 36);
    EXPECT_EQ(painter.Texts()[0].at.x, 10 + (248 - 240) / 2);

    painter.drawn.clear();
    // The allowed height is 140 / 7 = 20, which is smaller than the width bound here, so 20 points
    // wins.
    const RendererDrawInfo flat{0, 0, 0, 0, 1000, 140}; // height bound: 20 / 72 * 72 = 20
    CScreenOverlay::DrawCenteredText(painter, flat, L"Connecting");
    EXPECT_EQ(painter.Texts()[0].font.size, 20);
}

// The caption: date and time, names, type and bit rate, each line only
// with something to show; drawn at the pane's corner in the caption font,
// red while the camera is alarmed.
TEST_F(ScreenOverlayTest, CaptionLines)
{
    Show(1, 0, {{"CameraName", "Gate"}, {"CameraType", "Dome"}, {"ServerName", "North"}});
    scripted.media[CellOf(1)] = true;
    // The rate is cut, not rounded: 1536.9 is shown as "1536".
    scripted.bitrates[CellOf(1)] = 1536.9f;

    DisplayOptions options;
    options.displayCameraCaption = 1;
    options.displayServerName = 1;
    options.displayCameraName = 1;
    options.displayCameraType = 1;
    options.displayCameraBitrate = 1;
    options.showDate = true;
    options.showTime = true;
    options.timeFormat = 1;
    options.timeZoneOption = 1;
    // A bias of -480 minutes adds eight hours, turning 09:30:12 UTC into 17:30:12.
    options.clientTimeZoneBias = -480; // UTC + 8
    options.cameraFont.face = "Arial";
    options.cameraFont.size = 12;
    config.SetDisplayOptions(options);

    std::vector<Drawn> texts = Paint(0).Texts();
    ASSERT_EQ(texts.size(), 1u);
    // One DrawText call with newline-separated lines. Server and camera name share a line, as do
    // type and rate.
    EXPECT_EQ(texts[0].text, L"2024/03/15 17:30:12\nNorth Gate\nDome 1536 Kbps");
    EXPECT_EQ(texts[0].at.x, 100);
    EXPECT_EQ(texts[0].at.y, 50);
    EXPECT_STREQ(texts[0].font.faceName, "Arial");
    EXPECT_EQ(texts[0].font.size, 12);
    EXPECT_EQ(texts[0].style.textColour, options.cameraFont.textColor);
    EXPECT_EQ(texts[0].style.outlineColour, options.cameraFont.contrastColor);

    const struct {
        const char* name;
        void (*change)(DisplayOptions&);
        const wchar_t* caption;
    } cases[] = {
        {"date only", [](DisplayOptions& o) { o.displayServerName = o.displayCameraName = o.displayCameraType =
                                                  o.displayCameraBitrate = 0; o.showTime = false; },
         L"2024/03/15"},
        {"names only", [](DisplayOptions& o) { o.showDate = o.showTime = false; o.displayCameraType =
                                                   o.displayCameraBitrate = 0; },
         L"North Gate"},
        {"rate without type", [](DisplayOptions& o) { o.showDate = o.showTime = false; o.displayServerName =
                                                          o.displayCameraName = o.displayCameraType = 0; },
         L"1536 Kbps"},
        {"camera's own zone, 12-hour time",
         [](DisplayOptions& o) { o.displayServerName = o.displayCameraName = o.displayCameraType =
                                     o.displayCameraBitrate = 0; o.showDate = false; o.timeFormat = 0;
                                 // Option 2 ignores the client bias and shows the UTC clock value.
                                 // Format 0 puts the AM marker before the time.
                                 o.timeZoneOption = 2; },
         L"AM09:30:12"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the full options, so changes do not accumulate
        // between cases.
        DisplayOptions changed = options;
        c.change(changed);
        config.SetDisplayOptions(changed);
        texts = Paint(0).Texts();
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0].text, c.caption) << c.name;
    }

    // With every line empty, no caption text is drawn at all, not even an empty one.
    DisplayOptions nothing = options;
    nothing.showDate = nothing.showTime = false;
    nothing.displayServerName = nothing.displayCameraName = nothing.displayCameraType =
        nothing.displayCameraBitrate = 0;
    config.SetDisplayOptions(nothing);
    EXPECT_TRUE(Paint(0).Texts().empty());

    config.SetDisplayOptions(options);
    // Restores the full caption first, then raises an alarm on device 1 so that the caption colour
    // can be checked.
    ASSERT_NE(host.Request("ALARMHAPPEN", {{"UserSessionNo", host.session},
                                           {"Url", xatest::CameraUrl("10.0.0.1", 1)},
                                           {"ServerName", "North"},
                                           {"DeviceUniqueID", CameraId("10.0.0.1", 1).ToString()},
                                           {"AlarmDesc", "door"}})
                  .find("200 OK"),
              std::string::npos);
    ASSERT_TRUE(host.WaitQueueIdle());
    texts = Paint(0).Texts();
    ASSERT_FALSE(texts.empty());
    // The alarmed caption uses the same colour value as the state texts.
    EXPECT_EQ(texts[0].style.textColour, 0x4040FFu);
}

TEST_F(ScreenOverlayTest, ZoneTimeDropsTheHalfHour)
{
    const std::time_t now = 1710495012; // 09:30:12 UTC
    // A bias of -480 minutes is -8 whole hours, so 9 becomes 17.
    EXPECT_EQ(CScreenOverlay::ZoneTimeNow(now, -480).tm_hour, 17);
    // 330 minutes is cut to 5 whole hours, so 09:30 becomes 04:30 and the minutes are unchanged.
    const std::tm india = CScreenOverlay::ZoneTimeNow(now, 330); // UTC - 5, not - 5:30
    EXPECT_EQ(india.tm_hour, 4);
    EXPECT_EQ(india.tm_min, 30);
    // Empty parts are skipped along with their separators. An input of only empty parts joins to
    // an empty string.
    EXPECT_EQ(CScreenOverlay::JoinNonEmpty({"", "a", "", "b", ""}, " "), "a b");
    EXPECT_EQ(CScreenOverlay::JoinNonEmpty({"", ""}, "\n"), "");
}

// Event texts of a camera with pictures blink: shown in the first second of
// every two.
TEST_F(ScreenOverlayTest, EventTextBlinksWhileTheCameraHasPictures)
{
    Show(1, 0);
    const int cell = CellOf(1);
    scripted.media[cell] = true;
    // Device 1 on slot 0, matching the key ScriptedLiveView::PeekChannelMessage looks up.
    scripted.messages[{0u, 1u}] = "Motion";
    DisplayOptions options;
    options.displayCameraCaption = 0;
    options.showEventText = 1;
    config.SetDisplayOptions(options);
    // 4500 ms falls 500 ms into a two-second period, so the text is shown.
    ticks = 4500;
    ASSERT_EQ(Paint(0).Texts().size(), 1u);
    EXPECT_EQ(Paint(0).Texts()[0].text, L"Motion");
    // 5500 ms falls 1500 ms into the period, in the hidden half.
    ticks = 5500;
    EXPECT_TRUE(Paint(0).Texts().empty());
    // At 6000 ms the text would be shown, but with media removed only the state text appears.
    ticks = 6000;
    scripted.media.erase(cell);
    EXPECT_EQ(Paint(0).Texts()[0].text, L"Connecting"); // no event text without pictures
    EXPECT_EQ(Paint(0).Texts().size(), 1u);
}

// Point-of-sale texts the camera's server keeps in its text session, over
// a 480 x 270 pane at (100, 50): below six caption font sizes, in the POS
// font, only for a source on the white list.
class ScreenOverlayPosTest : public ScreenOverlayTest {
protected:
    static constexpr uint64_t kSource = 42;

    ScreenOverlayPosTest()
    {
        // The maker must be installed before the slot's session is fetched, so that slot 0 gets a
        // CTextSessionClient. The cast gives access to its clock and store methods.
        host.server.SetTextSessionMaker([] { return std::make_shared<CTextSessionClient>(); });
        session = std::dynamic_pointer_cast<CTextSessionClient>(host.server.GetSlotTextSession(0));
        // The session reads the fixture's now on each call, so a test advances the scroll clock by
        // assigning it.
        session->SetClock([this] { return now; });
        DisplayOptions options;
        options.displayCameraCaption = 0;
        // The caption itself is off, but its font size of 10 still places the POS text: 50 + 6 *
        // 10 = 110.
        options.displayPos = 1;
        options.cameraFont.size = 10;
        options.posFont.face = "Courier";
        options.posFont.size = 12;
        config.SetDisplayOptions(options);
    }

    void Store(const std::string& text, void (*change)(PosTransactionInfo&) = nullptr)
    {
        PosTransactionInfo record;
        record.posId = kSource;
        record.cameraId = 1;
        record.text = text;
        // The line count comes from the text before change runs, so a change that edits text must
        // also fix lineCount.
        record.lineCount = CountPosLines(text);
        if (change != nullptr)
            change(record);
        session->StoreTransaction(record);
    }

    void ListSource()
    {
        // The white-list entry is the server address and the source id joined by an underscore.
        ASSERT_NE(host.Request("POSWHITELIST", {{"UserSessionNo", host.session},
                                                {"POSNum", "1"},
                                                {"POS0000", "10.0.0.1_" + std::to_string(kSource)}})
                      .find("200 OK"),
                  std::string::npos);
    }

    std::shared_ptr<CTextSessionClient> session;
    // Advanced in kTicksPerSecond units by the scroll test.
    CFileDateTime now{int64_t(133000000000000000)};
};

TEST_F(ScreenOverlayPosTest, TextsOfListedSourcesBelowTheCaption)
{
    Show(1, 0);
    scripted.media[CellOf(1)] = true;
    Store("Coffee 2.50\r\nTea 1.80\r\nTotal 4.30");
    // The transaction is already stored but stays hidden until ListSource; after listing, each
    // case stores its own transaction.
    EXPECT_TRUE(Paint(0).Texts().empty()) << "the source is not on the white list";
    ListSource();

    const struct {
        const char* name;
        std::string text;
        void (*change)(PosTransactionInfo&);
        const wchar_t* drawn;
        int x, y;
    } cases[] = {
        {"three lines", "Coffee 2.50\r\nTea 1.80\r\nTotal 4.30", nullptr, L"Coffee 2.50\nTea 1.80\nTotal 4.30", 102,
         110},
        {"a last empty line is a blank", "Coffee\r\nTotal\r\n", nullptr, L"Coffee\nTotal\n ", 102, 110},
        {"the shape line is left out", "Total\r\nMdx={\"Rect\":[]}\r\nThanks", nullptr, L"Total\nThanks", 102, 110},
        {"a shape line without its end stays", "Total\r\nMdx={", nullptr, L"Total\nMdx={", 102, 110},
        // The text area (101, 110)-(578, 318): its lower half.
        {"own rectangle",
         "Total",
         [](PosTransactionInfo& r) {
             // The rectangle is in thousandths of the text area. Top 500 of 1000 gives y = 110 +
             // (318 - 110) * 500 / 1000 = 214, and left 0 gives x = 101.
             r.useDefaultRect = 0;
             r.top = 500;
             r.bottom = 1000;
             r.left = 0;
             r.right = 1000;
         },
         L"Total", 101, 214},
    };
    for (const auto& c : cases) {
        // Each case stores a new transaction for the same source, and only that one is drawn.
        Store(c.text, c.change);
        const std::vector<Drawn> texts = Paint(0).Texts();
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0].text, c.drawn) << c.name;
        EXPECT_EQ(texts[0].at.x, c.x) << c.name;
        EXPECT_EQ(texts[0].at.y, c.y) << c.name;
        EXPECT_STREQ(texts[0].font.faceName, "Courier") << c.name;
        EXPECT_EQ(texts[0].font.size, 12) << c.name;
    }

    // Reads the options back so that only displayPos changes.
    DisplayOptions off = config.GetDisplayOptions();
    off.displayPos = 0;
    config.SetDisplayOptions(off);
    EXPECT_TRUE(Paint(0).Texts().empty());
}

// The shapes of a text's "Mdx=" line are drawn over the text area (101, 110)
// to (578, 318), and the line itself is not shown.
TEST_F(ScreenOverlayPosTest, ShapesOfAnMdxLineCoverTheTextArea)
{
    Show(1, 0);
    scripted.media[CellOf(1)] = true;
    ListSource();
    // Shape coordinates run from 0 to 65535 across the text area.
    Store("Total\r\nMdx={\"rect\":[{\"l\":0,\"t\":0,\"r\":65535,\"b\":32768}]}\r\nThanks");
    const RecordingPainter painter = Paint(0);
    std::vector<Drawn> frames;
    for (const Drawn& d : painter.drawn)
        if (d.kind == "frame")
            frames.push_back(d);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].rect.left, 101);
    EXPECT_EQ(frames[0].rect.top, 110);
    EXPECT_EQ(frames[0].rect.right, 578);
    // Right edge 65535 maps to the full width (578). Bottom is 110 + 32768 * 208 / 65535 = 110 +
    // 104 = 214, with integer division.
    EXPECT_EQ(frames[0].rect.bottom, 110 + 32768 * 208 / 65535);
    EXPECT_EQ(frames[0].colour, 0x00FF00u);
    ASSERT_EQ(painter.Texts().size(), 1u);
    EXPECT_EQ(painter.Texts()[0].text, L"Total\nThanks");

    // The line is still removed from the text even though no shape is drawn.
    Store("Total\r\nMdx=[1]\r\n"); // not an object: nothing drawn
    for (const Drawn& d : Paint(0).drawn)
        EXPECT_NE(d.kind, "frame");
}

// Ten lines in room for three: the first two stay, the rest scrolls one line
// per five seconds of the session's clock.
TEST_F(ScreenOverlayPosTest, LongTextsScrollOnTheSessionsClock)
{
    Show(1, 0);
    scripted.media[CellOf(1)] = true;
    ListSource();
    std::string text = "L1";
    for (int line = 2; line <= 10; ++line)
        text += "\r\nL" + std::to_string(line);
    // Lines L1 and L2 stay fixed; the rest moves one line per 5 seconds.
    Store(text, [](PosTransactionInfo& r) {
        r.firstScrollingLine = 2;
        r.secondsPerScrollStep = 5;
    });
    const auto drawn = [this] {
        // A pane 110 high leaves the area from 110 to 158, too short for all ten lines.
        const std::vector<Drawn> texts = Paint(0, 480, 110).Texts(); // area 110..158: three lines
        return texts.empty() ? std::wstring() : texts[0].text;
    };
    // At the session's starting time no step has elapsed, so all lines are still shown.
    EXPECT_EQ(drawn(), L"L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10");
    now = CFileDateTime(now.GetTicks() + 12 * kTicksPerSecond);
    // 12 seconds / 5 = 2 whole steps, so L3 and L4 leave while L1 and L2 stay.
    EXPECT_EQ(drawn(), L"L1\nL2\nL5\nL6\nL7\nL8\nL9\nL10");
    // The whole text fits a taller pane: nothing scrolls.
    EXPECT_EQ(Paint(0).Texts()[0].text, L"L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10");
}

TEST(ScreenOverlayPosLines, KeepsFixedLinesAndThoseAfterTheFirstShown)
{
    const struct {
        std::string text;
        int fixed, firstShown;
        uint32_t codePage;
        std::wstring lines;
    } cases[] = {
        {"a\r\nb\r\nc\r\nd", 1, 2, 0, L"a\nc\nd"},
        {"a\r\nb\r\nc", 0, 0, 0, L"a\nb\nc"},
        {"a\r\n\r\nc", 0, 0, 0, L"a\n \nc"},
        {std::string(300, 'x'), 0, 0, 0, std::wstring(255, L'x')},
        // Cut before a character the 255 bytes would split.
        {std::string(254, 'x') + "\xc3\xa9", 0, 0, 0, std::wstring(254, L'x')},
        {"caf\xe9\r\nok", 0, 0, 1252, L"caf\u00e9\nok"},
        {"caf\xe9\r\nok", 0, 0, 0, L"ok"}, // not UTF-8: the line does not convert
    };
    for (const auto& c : cases)
        EXPECT_EQ(CScreenOverlay::PosLines(c.text, c.fixed, c.firstShown, c.codePage), c.lines) << c.text;
}

// The analytics of the pane's camera, from the data manager under the key
// its server slot's text session uses, with the pane's IVSOp switches; not
// once its metadata is more than 5000 ms old. The manager's channel is free
// again after every drawing: its worker keeps applying updates.
TEST_F(ScreenOverlayTest, AnalyticsOfThePanesCameraWhileItsMetadataIsFresh)
{
    uint32_t now = 1000;
    // The manager's clock reads the local now, so freshness can be moved by hand.
    CMatrixIVSDataManager manager([&now] { return now; });
    overlay.SetIvsDataManager(&manager);
    Show(1, 0);
    scripted.media[CellOf(1)] = true; // no state text
    xatest::ConfigSpec spec;
    // The counter's name "Door" and value "4" are the texts expected once counters are switched
    // on.
    spec.counters = {xatest::CounterSpec{1, "Door", 0, 4, 0x00FFFFFF, {{100, 100}}}};
    const std::vector<uint8_t> block = xatest::BuildConfigBlock(spec);
    IVSUpdateValues values;
    values.configurationText = EncodeBase64(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    values.metadataText = "<vca><vca_hdr><vca_status>4</vca_status></vca_hdr></vca>";
    // The same key the overlay derives for slot 0's camera, so the update is found when pane 0 is
    // painted.
    const DeviceUniqueId key = host.server.IvsCameraKey(0, CameraId("10.0.0.1", 1));
    // The update is applied by the manager's worker, hence the WaitUntil calls below.
    manager.RequestUpdate(0, key, values);

    // One painter throughout, as the renderer's: the analytics drawer keeps
    // the first it is given.
    RecordingPainter painter;
    const auto texts = [&](int pane) {
        painter.drawn.clear();
        overlay.OnScreenPaint(painter, RendererDrawInfo{0, pane, 100, 50, 580, 320});
        std::vector<std::wstring> shown;
        for (const Drawn& d : painter.Texts())
            shown.push_back(d.text);
        return shown;
    };
    const std::wstring learning = L"Learning scene...";
    ASSERT_TRUE(xatest::WaitUntil([&] { return texts(0) == std::vector<std::wstring>{learning}; }));
    // Pane 1 has no camera, so no analytics are drawn there.
    EXPECT_TRUE(texts(1).empty());

    // Counters only with the pane's counter switch.
    ASSERT_EQ(host.server.SetPaneAnalyticsFlags(kGrid, 0, 0, 0, 1, 0), 1);
    // Counters are drawn before the learning text.
    EXPECT_EQ(texts(0), (std::vector<std::wstring>{L"Door", L"4", learning}));

    // The worker still gets the channel: a new document ends the learning.
    values.configurationText.clear();
    values.metadataText = "<vca><vca_hdr><vca_status>1</vca_status></vca_hdr></vca>";
    manager.RequestUpdate(0, key, values);
    ASSERT_TRUE(xatest::WaitUntil([&] { return texts(0) == std::vector<std::wstring>{L"Door", L"4"}; }));

    // Exactly kMetadataLifeMs old still counts as fresh.
    now += CMatrixIVSDataManager::kMetadataLifeMs;
    EXPECT_EQ(texts(0).size(), 2u);
    // One millisecond past the limit and nothing is drawn.
    now += 1;
    EXPECT_TRUE(texts(0).empty());
    // Clears the overlay's manager before the local manager is destroyed at the end of the test.
    overlay.SetIvsDataManager(nullptr);
}

} // namespace
}  // namespace screen_overlay_test
