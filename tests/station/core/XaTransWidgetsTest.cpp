/*
 * Checks TranslateWidgets and the Qt font helpers on a sample dialog. The window title and the
 * texts of labels, buttons, check boxes and group boxes are looked up in the loaded language after
 * their accelerator marks are stripped. The contents of edit fields and combo boxes, and the
 * titles of separate child windows, are left alone. The fixture makes sure a QApplication exists
 * and resets both the translator's process layout flag and Qt's layout direction around each test.
 * It writes one fixed German file under whatever abbreviation a test names, so the abbreviation
 * only chooses the language group.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include "common/SysUtils.h"
#include "station/core/ui/XaTransWidgets.h"
#include "tests/station/core/LangTestFiles.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/support/TempDir.h"

namespace {

// A dialog as the station builds them: controls in layouts, some inside a
// group box and a button box, and one child window of its own.
struct SampleDialog {
    // The dialog is declared first because members are built in declaration order and every
    // control below takes it as parent. The group box and button box likewise precede the controls
    // placed in them. Qt deletes the children with the dialog, so the raw pointers need no
    // cleanup.
    QDialog dialog;
    QPushButton* save = new QPushButton("&Save", &dialog);
    QLabel* ampersand = new QLabel("Save && Exit", &dialog);
    QLabel* twoLines = new QLabel("Line one\r\nLine two", &dialog);
    QLabel* picture = new QLabel(&dialog);
    QComboBox* combo = new QComboBox(&dialog);
    QLineEdit* edit = new QLineEdit("Error", &dialog);
    QSpinBox* spin = new QSpinBox(&dialog);
    QGroupBox* group = new QGroupBox("Host", &dialog);
    // Stripped to Allow All Hosts before the lookup, which is the key in the file.
    QCheckBox* inGroup = new QCheckBox("Allow &All Hosts", group);
    QDialogButtonBox* buttons = new QDialogButtonBox(&dialog);
    // The button box creates this button inside itself, one level below the dialog.
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QDialog* childWindow = new QDialog(&dialog);

    SampleDialog()
    {
        // The title is spelled exactly as the file's key so that it is found.
        dialog.setWindowTitle("Password Confrim");
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        // The label shows a pixmap, not text, and must keep it after translation.
        picture->setPixmap(pixmap);
        combo->addItem("Error");
        // The check box sits in the group box's own layout, so translation must reach it through
        // the group box.
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(inGroup);
        childWindow->setWindowTitle("Error");
    }
};

class XaTransWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        xatest::QtApp();
        // Both layout settings are process-wide and an Arabic case turns them right to left, so
        // they are reset before and after each test.
        CXaTrans::SetProcessLayoutRightToLeft(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    void TearDown() override
    {
        CXaTrans::SetProcessLayoutRightToLeft(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    std::string Folder() const
    {
        // This is the same relative form the translator takes: a path from the program folder,
        // ending in a slash.
        return std::filesystem::relative(m_dir.Path(), SysUtils::GetAppDirectory()).string() + "/";
    }

    void Load(CXaTrans& translator, const std::string& abbreviation)
    {
        std::filesystem::create_directories(m_dir.Path() / abbreviation);
        // Every abbreviation gets the same German texts; only the abbreviation, and with it the
        // font group and direction, differs.
        xatest::WriteFile(m_dir.File(abbreviation + "/TilewallRes" + abbreviation + ".xml"),
                          xatest::TranslationFile({{"Password Confrim", "Kennwortbest\xC3\xA4tigung"},
                                                   {"Save & Exit", "Sichern & Beenden"},
                                                   {"Line one/r/nLine two", "Zeile eins/r/nZeile zwei"},
                                                   {"Host", "Rechner"},
                                                   {"Allow All Hosts", "&Alle zulassen"},
                                                   {"Cancel", "Abbrechen"},
                                                   {"Error", "Fehler"}}));
        ASSERT_TRUE(translator.LoadResourceLanguage("Tilewall", abbreviation, Folder()));
    }

private:
    xatest::TempDir m_dir;
};

} // namespace

TEST_F(XaTransWidgets, TextsOfTheDialogAndItsControls)
{
    CXaTrans translator;
    Load(translator, "DEU");
    SampleDialog sample;
    EXPECT_TRUE(translator.TranslateWidgets(&sample.dialog));

    EXPECT_EQ(sample.dialog.windowTitle(), QString::fromUtf8("Kennwortbest\xC3\xA4tigung"));
    EXPECT_EQ(sample.save->text(), "Save");  // no translation: the mark is gone all the same
    EXPECT_EQ(sample.ampersand->text(), "Sichern & Beenden");
    // The real CR LF in the label matches the /r/n key and comes back as CR LF.
    EXPECT_EQ(sample.twoLines->text(), "Zeile eins\r\nZeile zwei");
    EXPECT_EQ(sample.group->title(), "Rechner");
    EXPECT_EQ(sample.inGroup->text(), "&Alle zulassen");  // a mark only where the translation writes one
    EXPECT_EQ(sample.cancel->text(), "Abbrechen");
    EXPECT_FALSE(sample.picture->pixmap().isNull());
    // Contents of edit fields and combo boxes, and windows of their own, are
    // not the dialog's texts.
    EXPECT_EQ(sample.edit->text(), "Error");
    EXPECT_EQ(sample.combo->itemText(0), "Error");
    EXPECT_EQ(sample.childWindow->windowTitle(), "Error");
}

TEST_F(XaTransWidgets, FontsFollowTheLanguageGroup)
{
    struct Case {
        const char* abbreviation;
        const char* textFace;
        const char* editFace;
        bool rightToLeft;
    };
    // DEU uses Arial, while the Arabic and Russian groups use Tahoma. The font goes alike to text
    // controls and edit controls, and only ARA turns the layout.
    const Case cases[] = {
        {"DEU", "Arial", "Arial", false},
        {"ARA", "Tahoma", "Tahoma", true},
        {"RUS", "Tahoma", "Tahoma", false},
    };
    for (const Case& c : cases) {
        // An ARA pass leaves both layout settings right to left, so each pass starts from left to
        // right.
        CXaTrans::SetProcessLayoutRightToLeft(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        CXaTrans translator;
        Load(translator, c.abbreviation);
        SampleDialog sample;
        translator.TranslateWidgets(&sample.dialog);
        // Hands the process layout flag, set when ARA is loaded, on to the application so the
        // direction checks below see it.
        ApplyProcessDefaultLayout();

        for (QWidget* widget : {static_cast<QWidget*>(sample.save), static_cast<QWidget*>(sample.ampersand),
                                static_cast<QWidget*>(sample.combo), static_cast<QWidget*>(sample.inGroup),
                                static_cast<QWidget*>(sample.cancel)})
            EXPECT_EQ(widget->font().family(), c.textFace) << c.abbreviation << " " << widget->metaObject()->className();
        for (QWidget* widget : {static_cast<QWidget*>(sample.edit), static_cast<QWidget*>(sample.spin)})
            EXPECT_EQ(widget->font().family(), c.editFace) << c.abbreviation << " " << widget->metaObject()->className();
        EXPECT_EQ(QApplication::layoutDirection() == Qt::RightToLeft, c.rightToLeft) << c.abbreviation;
        // The dialog itself must follow the application's direction.
        EXPECT_EQ(sample.dialog.layoutDirection() == Qt::RightToLeft, c.rightToLeft) << c.abbreviation;
    }
}

TEST_F(XaTransWidgets, QtFontsOfTheTranslatorFonts)
{
    CXaTrans translator;
    translator.CreateFonts();
    // A height of -12 becomes a pixel size of 12 at normal weight.
    const QFont dialog = MakeTransQFont(translator.DialogFont());
    EXPECT_EQ(dialog.family(), "Arial");
    EXPECT_EQ(dialog.pixelSize(), 12);
    EXPECT_EQ(dialog.weight(), QFont::Normal);
    EXPECT_FALSE(dialog.italic());
    const QFont tahoma = MakeTransQFont(translator.TahomaFont());
    EXPECT_EQ(tahoma.family(), "Tahoma");
    // 90 tenths of a point gives 9.0 points.
    EXPECT_DOUBLE_EQ(tahoma.pointSizeF(), 9.0);

    // Without fonts (no language selected) the controls keep their own.
    CXaTrans bare;
    SampleDialog sample;
    const QFont before = sample.save->font();
    bare.TranslateWidgets(&sample.dialog);
    EXPECT_EQ(sample.save->font(), before);
    EXPECT_EQ(sample.save->text(), "Save");
}
