#pragma once
// A caption-less window whose face, outline and controls come from a skin:
// one INI file and five state images. Each state image is a picture of the
// whole window in one state (Main: normal, Over: pointer over a button, Down:
// pressed or on, Disabled), and every control cuts its pictures from them at
// its own rectangle. The Mask image gives the outline: its white pixels lie
// outside the window.
//
// The images are password-protected zip archives ("main.jpg" holding
// "main.bmp", encrypted like the configuration store); Main, Over and Down
// are stored minus the Disabled bitmap, byte by byte, and restored on
// loading. They are read into memory by the entry names the skin expects and
// never written to disk.
//
// Controls report through the virtual operations below; a derived window
// overrides them to act on controls by their skin names.
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <array>
#include <string>
#include <vector>

#include "station/core/ui/SkinIni.h"

class CSkinButton;
class CSkinLabel;
class CSkinProgress;
class CSkinSlider;
class CSkinStatic;

class CSkinDialog : public QDialog {
    Q_OBJECT

public:
    // Extracted image bytes beyond this take no part (the largest picture the
    // skins were made for).
    static constexpr size_t kMaxImageBytes = 66355200;

    explicit CSkinDialog(QWidget* parent = nullptr);
    ~CSkinDialog() override;

    virtual void OnSkinProgressClicked(const std::string& name);
    virtual void OnSkinButtonDown(const std::string& name);
    virtual void OnSkinButtonUp(const std::string& name);
    virtual void OnSkinButtonClicked(const std::string& name);
    // Calls OnSkinButtonClicked with the name of the button at `index`.
    virtual void OnSkinButtonIndex(int index);
    // `code` is the slider's scroll code: 5 for a drag step, 4 otherwise.
    virtual void OnSkinSliderChanged(const std::string& name, int code, int position);
    virtual void OnSkinSliderIndex(int index, int code, int position);
    virtual void OnSkinLabelClicked(const std::string& name);
    virtual void OnSkinLabelIndex(int index);
    // Pointer moves over buttons, labels and progress bars (their name) and
    // over the dialog's own face (empty name), in the receiver's coordinates.
    virtual void OnSkinMouseMove(const std::string& name, int x, int y);
    // Cuts the window's outline from the mask's non-white pixels.
    virtual void ApplyWindowRegion(const QImage& mask);
    virtual bool LoadSkinImages();
    // Called after the face is painted.
    virtual void OnDrawSkin(QPainter& painter);
    // Loads the skin named by SkinFile(): false when there is no file there
    // or the skin is incomplete or damaged, which leaves a plain window
    // without skin controls.
    virtual bool LoadSkin();

    // The INI path; Windows-style "\" separators are accepted.
    void SetSkinFile(const std::string& path) { m_skinFile = path; }
    const std::string& SkinFile() const { return m_skinFile; }
    // The password of the image archives; empty (the default) takes the
    // product settings' archive password, which the configuration store uses.
    void SetArchivePassword(const std::string& password) { m_archivePassword = password; }

    std::string ReadSkinString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const;
    bool ReadSkinKeys(const std::string& section, std::vector<std::string>& keys) const;

    // The controls of the skin in use, each list in creation order.
    const std::vector<CSkinButton*>& Buttons() const { return m_buttons; }
    const std::vector<CSkinSlider*>& Sliders() const { return m_sliders; }
    const std::vector<CSkinLabel*>& Labels() const { return m_labels; }
    const std::vector<CSkinProgress*>& ProgressBars() const { return m_progressBars; }
    const std::vector<CSkinStatic*>& Statics() const { return m_statics; }
    CSkinButton* FindButton(const std::string& name) const;
    // Names by list position; empty for a position the list does not hold.
    std::string ButtonName(int index) const;
    std::string SliderName(int index) const;
    std::string LabelName(int index) const;
    std::string ProgressName(int index) const;

    // The face; null without a skin.
    const QImage& MainImage() const { return m_main; }
    // The outline last cut from a mask (empty when the mask has no non-white
    // pixel), in the window's coordinates.
    const QRegion& WindowRegion() const { return m_windowRegion; }

protected:
    // Deletes every control and releases the state images.
    void ClearSkin();
    // Whether a press on the face moves the window (on by default).
    void SetMovableByFace(bool movable) { m_movableByFace = movable; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Roles of the five images, in the order the skin's archives are read.
    enum ImageRole { kMain, kOver, kDown, kDisabled, kMask, kImageRoles };
    using ImageNames = std::array<std::string, kImageRoles>;
    using ImageBytes = std::array<std::string, kImageRoles>;

    // Reads the five bitmaps from their archives and restores Main, Over and
    // Down by adding the Disabled bytes (not for "startup.bmp").
    bool PrepareSkinImages(const ImageNames& names, ImageBytes& bytes) const;
    bool LoadImagesAndControls();

    bool CreateButtons();
    bool CreateRadioButtons();
    bool CreateLabels();
    bool CreateSliders();
    bool CreateProgressBars();
    bool CreateStatics();
    // Runs `create` for the values "1" to "n" of a section of n keys,
    // skipping empty values; false at the first failure.
    template <typename Create>
    bool ForEachSkinEntry(const char* section, Create create);
    // A control's rectangle on the window: mirrored in a right-to-left window.
    QRect WindowRect(const QRect& skinRect) const;
    bool IsRightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

    std::string m_skinFile;
    std::string m_archivePassword;
    std::string m_skinFolder;
    CSkinIni m_ini;
    QImage m_main;
    QImage m_over;
    QImage m_down;
    QImage m_disabled;
    QRegion m_windowRegion;
    std::vector<CSkinButton*> m_buttons;
    std::vector<CSkinSlider*> m_sliders;
    std::vector<CSkinLabel*> m_labels;
    std::vector<CSkinProgress*> m_progressBars;
    std::vector<CSkinStatic*> m_statics;
    bool m_movableByFace = true;
    bool m_movingByFace = false;
    QPoint m_moveGrip;
};
