#include "station/core/ui/SkinDialog.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/ProductConfig.h"
#include "platform/AsciiText.h"
#include "station/core/XaTrans.h"
#include "station/core/ZipArchive.h"
#include "station/core/ui/SkinButton.h"
#include "station/core/ui/SkinFields.h"
#include "station/core/ui/SkinImage.h"
#include "station/core/ui/SkinLabel.h"
#include "station/core/ui/SkinProgress.h"
#include "station/core/ui/SkinSlider.h"
#include "station/core/ui/SkinStatic.h"
#include "station/core/ui/StationMessageBox.h"
#include "station/core/ui/XaTransWidgets.h"

namespace {

// A bitmap of this name is stored as it is, never minus the Disabled bitmap.
constexpr const char* kUnrestoredBitmap = "startup.bmp";
// The longest face name a font takes.
constexpr size_t kMaxFaceNameLength = 31;
// The size of the window template, used until a skin sizes the window.
constexpr int kPlainWidth = 368;
constexpr int kPlainHeight = 104;

std::string EntryNameOf(const std::string& bitmapName)
{
    std::string entry = bitmapName;
    std::replace(entry.begin(), entry.end(), '\\', '/');
    return entry;
}

CAnimatedLabel::Alignment ParseAlignment(const std::string& field)
{
    if (platform::EqualsNoCase(field, "CENTER"))
        return CAnimatedLabel::kAlignCenter;
    if (platform::EqualsNoCase(field, "RIGHT"))
        return CAnimatedLabel::kAlignRight;
    return CAnimatedLabel::kAlignLeft;
}

// A colour value of the skin: red in the low byte, then green, then blue.
QColor ParseSkinColour(const std::string& field)
{
    const auto value = static_cast<uint32_t>(std::strtoul(field.c_str(), nullptr, 10));
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

int ParseSkinNumber(const std::string& field)
{
    return static_cast<int>(std::clamp(std::strtol(field.c_str(), nullptr, 10), -32768L, 32767L));
}

QFont MakeLabelFont(std::string face, const std::string& height, const std::string& bold, const std::string& italic)
{
    if (face.size() > kMaxFaceNameLength)
        face.resize(kMaxFaceNameLength);
    TransFont description;
    description.face = face;
    description.height = ParseSkinNumber(height);
    description.weight = SkinFlag(bold, 'T') ? 700 : 400;
    QFont font = MakeTransQFont(description);
    font.setItalic(SkinFlag(italic, 'T'));
    return font;
}

template <typename Control>
std::string NameAt(const std::vector<Control*>& list, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return {};
    return list[static_cast<size_t>(index)]->Name();
}

// Gives a new control its name and its position in its list, and appends it.
template <typename Control>
void AppendControl(std::vector<Control*>& list, Control* control, const std::string& name)
{
    control->SetName(name);
    control->setObjectName(QString::fromStdString(name));
    control->SetPosition(static_cast<int>(list.size()));
    list.push_back(control);
}

template <typename Control>
void DeleteControls(std::vector<Control*>& list)
{
    // A control may be inside one of its own event handlers (a click that
    // loads another skin), so it goes once control is back in the event loop.
    for (Control* control : list) {
        control->hide();
        control->deleteLater();
    }
    list.clear();
}

} // namespace

CSkinDialog::CSkinDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setMouseTracking(true);
    resize(kPlainWidth, kPlainHeight);
}

CSkinDialog::~CSkinDialog()
{
    // The controls are child widgets and go with the window.
    m_buttons.clear();
    m_sliders.clear();
    m_labels.clear();
    m_progressBars.clear();
    m_statics.clear();
}

void CSkinDialog::OnSkinProgressClicked(const std::string& /*name*/) {}
void CSkinDialog::OnSkinButtonDown(const std::string& /*name*/) {}
void CSkinDialog::OnSkinButtonUp(const std::string& /*name*/) {}
void CSkinDialog::OnSkinButtonClicked(const std::string& /*name*/) {}
void CSkinDialog::OnSkinSliderChanged(const std::string& /*name*/, int /*code*/, int /*position*/) {}
void CSkinDialog::OnSkinLabelClicked(const std::string& /*name*/) {}
void CSkinDialog::OnSkinMouseMove(const std::string& /*name*/, int /*x*/, int /*y*/) {}
void CSkinDialog::OnDrawSkin(QPainter& /*painter*/) {}

void CSkinDialog::OnSkinButtonIndex(int index)
{
    OnSkinButtonClicked(ButtonName(index));
}

void CSkinDialog::OnSkinSliderIndex(int index, int code, int position)
{
    OnSkinSliderChanged(SliderName(index), code, position);
}

void CSkinDialog::OnSkinLabelIndex(int index)
{
    OnSkinLabelClicked(LabelName(index));
}

std::string CSkinDialog::ButtonName(int index) const
{
    return NameAt(m_buttons, index);
}

std::string CSkinDialog::SliderName(int index) const
{
    return NameAt(m_sliders, index);
}

std::string CSkinDialog::LabelName(int index) const
{
    return NameAt(m_labels, index);
}

std::string CSkinDialog::ProgressName(int index) const
{
    return NameAt(m_progressBars, index);
}

CSkinButton* CSkinDialog::FindButton(const std::string& name) const
{
    const auto found =
        std::find_if(m_buttons.begin(), m_buttons.end(), [&](const CSkinButton* b) { return b->Name() == name; });
    return found == m_buttons.end() ? nullptr : *found;
}

std::string CSkinDialog::ReadSkinString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) const
{
    return m_ini.ReadString(section, key, defaultValue);
}

bool CSkinDialog::ReadSkinKeys(const std::string& section, std::vector<std::string>& keys) const
{
    return m_ini.ReadKeys(section, keys);
}

bool CSkinDialog::LoadSkin()
{
    std::string path = m_skinFile;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    if (!m_ini.Load(path))
        return false;
    return LoadSkinImages();
}

bool CSkinDialog::LoadSkinImages()
{
    if (LoadImagesAndControls())
        return true;
    // A half-made skin would show pictures without their controls or the
    // other way round: the window falls back to a plain one.
    ClearSkin();
    m_windowRegion = QRegion();
    clearMask();
    update();
    return false;
}

void CSkinDialog::ClearSkin()
{
    m_main = QImage();
    m_over = QImage();
    m_down = QImage();
    m_disabled = QImage();
    DeleteControls(m_buttons);
    DeleteControls(m_sliders);
    DeleteControls(m_labels);
    DeleteControls(m_progressBars);
    DeleteControls(m_statics);
}

bool CSkinDialog::LoadImagesAndControls()
{
    ClearSkin();
    ImageNames names;
    names[kMain] = ReadSkinString("Screen", "Main", "");
    names[kMask] = ReadSkinString("Screen", "Mask", names[kMain]);
    names[kOver] = ReadSkinString("Screen", "Over", names[kMain]);
    names[kDown] = ReadSkinString("Screen", "Down", names[kMain]);
    names[kDisabled] = ReadSkinString("Screen", "Disabled", names[kMain]);
    m_skinFolder = SkinFolderOf(m_skinFile);

    ImageBytes bytes;
    if (!PrepareSkinImages(names, bytes))
        return false;
    QImage mask;
    if (!DecodeSkinBitmap(bytes[kMain], m_main) || !DecodeSkinBitmap(bytes[kMask], mask))
        return false;
    resize(m_main.size());
    raise();
    if (!DecodeSkinBitmap(bytes[kOver], m_over) || !DecodeSkinBitmap(bytes[kDown], m_down) ||
        !DecodeSkinBitmap(bytes[kDisabled], m_disabled))
        return false;
    ApplyWindowRegion(mask);

    if (!CreateButtons() || !CreateRadioButtons() || !CreateLabels() || !CreateSliders() ||
        !CreateProgressBars() || !CreateStatics())
        return false;
    update();
    // Only the face is painted from now on; the controls hold their pictures.
    m_over = QImage();
    m_down = QImage();
    m_disabled = QImage();
    return true;
}

bool CSkinDialog::PrepareSkinImages(const ImageNames& names, ImageBytes& bytes) const
{
    const std::string& password =
        m_archivePassword.empty() ? ProductConfig::Instance().GetArchivePassword() : m_archivePassword;
    const auto read = [&](const std::string& name, std::string& content) {
        if (ReadZipEntry(SkinFilePath(m_skinFolder, name), EntryNameOf(SkinBitmapName(name)), password, content) !=
            ZipReadStatus::Ok)
            return false;
        if (content.size() > kMaxImageBytes)
            content.resize(kMaxImageBytes);
        return true;
    };
    std::string disabled;
    if (!read(names[kDisabled], disabled))
        return false;

    // Each archive is read once, and restored when Main, Over or Down names
    // it, so a role that shares an archive with another (a Mask left to
    // default to Main) gets the same picture. The Disabled archive itself is
    // the reference and stays as it is.
    const auto restored = [&](const std::string& name) {
        return name != names[kDisabled] && SkinBitmapName(name) != kUnrestoredBitmap &&
               (name == names[kMain] || name == names[kOver] || name == names[kDown]);
    };
    std::map<std::string, std::string> byName{{names[kDisabled], disabled}};
    for (int role = 0; role < kImageRoles; ++role) {
        const std::string& name = names[static_cast<size_t>(role)];
        auto known = byName.find(name);
        if (known == byName.end()) {
            std::string content;
            if (!read(name, content))
                return false;
            if (restored(name)) {
                // A Disabled bitmap shorter than the one it restores would
                // leave the rest of it undefined: the skin is damaged.
                if (disabled.size() < content.size())
                    return false;
                for (size_t i = 0; i < content.size(); ++i)
                    content[i] = static_cast<char>(static_cast<unsigned char>(content[i]) +
                                                   static_cast<unsigned char>(disabled[i]));
            }
            known = byName.emplace(name, std::move(content)).first;
        }
        bytes[static_cast<size_t>(role)] = known->second;
    }
    return true;
}

void CSkinDialog::ApplyWindowRegion(const QImage& mask)
{
    QRegion region;
    if (!BitmapToRegion(mask, region)) {
        ShowMessageBox({this, "Failed to create window region.", "Error", MessageIcon::Stop, MessageButtons::Ok});
        update();
        return;
    }
    if (IsRightToLeft()) {
        // A right-to-left window's outline is mirrored with its face.
        QRegion mirrored;
        for (const QRect& r : region)
            mirrored += QRect(width() - r.x() - r.width(), r.y(), r.width(), r.height());
        region = mirrored;
    }
    m_windowRegion = region;
    if (region.isEmpty()) {
        // Qt reads an empty mask as no mask at all; an outline that holds no
        // pixel of the window keeps the window invisible, as the mask asks.
        setMask(QRegion(-1, -1, 1, 1));
    } else {
        setMask(region);
    }
    update();
}

QRect CSkinDialog::WindowRect(const QRect& skinRect) const
{
    if (!IsRightToLeft())
        return skinRect;
    const int right = skinRect.x() + skinRect.width();
    return QRect(width() - right, skinRect.y(), skinRect.width(), skinRect.height());
}

template <typename Create>
bool CSkinDialog::ForEachSkinEntry(const char* section, Create create)
{
    // Keys "1" to "n" are read for a section of n keys, whatever the
    // section's own key names are.
    std::vector<std::string> keys;
    ReadSkinKeys(section, keys);
    for (size_t number = 1; number <= keys.size(); ++number) {
        std::string value = ReadSkinString(section, std::to_string(number), "");
        if (value.empty())
            continue;
        if (!create(value))
            return false;
    }
    return true;
}

bool CSkinDialog::CreateButtons()
{
    return ForEachSkinEntry("BUTTONINFO", [this](std::string value) {
        const std::string name = NextSkinField(value);
        const QRect rect = ParseSkinRect(value);
        std::string tooltip = NextSkinField(value);
        const std::string toggle = NextSkinField(value);
        const std::string shape = NextSkinField(value);

        auto* button = new CSkinButton(this);
        button->setGeometry(WindowRect(rect));
        button->show();
        const std::string shapePath = shape.empty() ? std::string() : SkinFilePath(m_skinFolder, shape);
        if (!button->SetSkin(m_main, m_over, m_down, m_disabled, shapePath, rect)) {
            delete button;
            return false;
        }
        CXaTrans::Skin().TranslateText(tooltip);
        button->SetToolTipText(tooltip);
        button->SetToggle(SkinFlag(toggle, 'T'));
        AppendControl(m_buttons, button, name);
        return true;
    });
}

bool CSkinDialog::CreateRadioButtons()
{
    // Each radio button links to the one created before it, and the first
    // of a group to the group's last, so the links of a group form a ring.
    // Entries before the first one that starts a group form a group too.
    CSkinButton* groupFirst = nullptr;
    CSkinButton* previous = nullptr;
    const bool created = ForEachSkinEntry("RADIOBTNINFO", [&](std::string value) {
        const std::string name = NextSkinField(value);
        const QRect rect = ParseSkinRect(value);
        std::string tooltip = NextSkinField(value);
        const std::string group = NextSkinField(value);

        auto* button = new CSkinButton(this);
        button->setGeometry(WindowRect(rect));
        button->show();
        button->SetSkin(m_main, m_over, m_down, m_disabled, std::string(), rect);
        button->SetRadio(true);
        CXaTrans::Skin().TranslateText(tooltip);
        button->SetToolTipText(tooltip);
        if (SkinFlag(group, 'T') || groupFirst == nullptr) {
            if (groupFirst != nullptr)
                groupFirst->SetRadioLink(previous);
            groupFirst = button;
        } else {
            button->SetRadioLink(previous);
        }
        previous = button;
        AppendControl(m_buttons, button, name);
        return true;
    });
    if (groupFirst != nullptr)
        groupFirst->SetRadioLink(previous);
    return created;
}

bool CSkinDialog::CreateLabels()
{
    return ForEachSkinEntry("TEXTINFO", [this](std::string value) {
        const std::string name = NextSkinField(value);
        const std::string face = NextSkinField(value);
        const std::string bold = NextSkinField(value);
        const std::string italic = NextSkinField(value);
        const std::string height = NextSkinField(value);
        const std::string colour = NextSkinField(value);
        const std::string alignment = NextSkinField(value);
        const QRect rect = ParseSkinRect(value);
        const std::string text = NextSkinField(value);
        NextSkinField(value);

        auto* label = new CSkinLabel(this);
        label->setGeometry(WindowRect(rect));
        label->setText(QString::fromStdString(text));
        label->show();
        QImage background;
        CropBitmap(background, m_main, rect);
        label->SetBackground(background);
        label->SetLabelText(text);
        label->SetTextColor(ParseSkinColour(colour));
        label->SetAlignment(ParseAlignment(alignment));
        label->RestartAnimation();
        label->SetLabelFont(MakeLabelFont(face, height, bold, italic));
        label->RestartAnimation();
        AppendControl(m_labels, label, name);
        return true;
    });
}

bool CSkinDialog::CreateSliders()
{
    return ForEachSkinEntry("TRACKBARINFO", [this](std::string value) {
        const std::string name = NextSkinField(value);
        const std::string thumb = NextSkinField(value);
        const std::string thumbDragging = NextSkinField(value);
        const std::string thumbDisabled = NextSkinField(value);
        const QRect rect = ParseSkinRect(value);
        const std::string orientation = NextSkinField(value);
        const std::string position = NextSkinField(value);
        NextSkinField(value);

        auto* slider = new CSkinSlider(this);
        slider->setGeometry(WindowRect(rect));
        slider->show();
        if (!slider->SetSkin(m_main, m_down, m_disabled, SkinFilePath(m_skinFolder, thumb),
                             SkinFilePath(m_skinFolder, thumbDragging), SkinFilePath(m_skinFolder, thumbDisabled),
                             rect)) {
            delete slider;
            return false;
        }
        slider->SetPos(std::clamp(ParseSkinNumber(position), 0, 100));
        slider->SetVertical(!SkinFlag(orientation, 'H'));
        slider->update();
        AppendControl(m_sliders, slider, name);
        return true;
    });
}

bool CSkinDialog::CreateProgressBars()
{
    return ForEachSkinEntry("PROGRESSINFO", [this](std::string value) {
        const std::string name = NextSkinField(value);
        const std::string tooltip = NextSkinField(value);
        const QRect rect = ParseSkinRect(value);
        const std::string orientation = NextSkinField(value);

        auto* progress = new CSkinProgress(this);
        progress->setGeometry(WindowRect(rect));
        progress->show();
        progress->SetSkin(m_main, m_down, rect);
        progress->SetToolTipText(tooltip);
        progress->SetVertical(SkinFlag(orientation, 'H'));
        AppendControl(m_progressBars, progress, name);
        return true;
    });
}

bool CSkinDialog::CreateStatics()
{
    return ForEachSkinEntry("STATICINFO", [this](std::string value) {
        const std::string name = NextSkinField(value);
        const QRect rect = ParseSkinRect(value);

        auto* picture = new CSkinStatic(this);
        picture->setGeometry(WindowRect(rect));
        picture->show();
        picture->SetSkin(m_main, m_disabled, rect);
        AppendControl(m_statics, picture, name);
        return true;
    });
}

void CSkinDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!m_main.isNull()) {
        // A right-to-left window shows its face mirrored; the controls keep
        // their pictures the right way round.
        const QImage& face = IsRightToLeft() ? m_main.mirrored(true, false) : m_main;
        DrawBitmap(painter, face, rect());
    }
    OnDrawSkin(painter);
}

void CSkinDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_movableByFace) {
        // The face works as a caption: pressing it moves the window, through
        // the window manager where there is one.
        QWindow* window = windowHandle();
        if (window == nullptr || !window->startSystemMove()) {
            m_movingByFace = true;
            m_moveGrip = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    }
    QDialog::mousePressEvent(event);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event)
{
    QDialog::mouseMoveEvent(event);
    if (m_movingByFace && (event->buttons() & Qt::LeftButton) != 0)
        move(event->globalPosition().toPoint() - m_moveGrip);
    const QPoint point = event->position().toPoint();
    OnSkinMouseMove(std::string(), point.x(), point.y());
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_movingByFace = false;
    QDialog::mouseReleaseEvent(event);
}

void CSkinDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        for (CSkinButton* button : m_buttons)
            button->ClearHover();
    }
}
