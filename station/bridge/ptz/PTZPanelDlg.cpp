/*
 * Builds the PTZ panel and turns its controls into PTZ commands on the session the dialog hands
 * over. StartSession fetches the camera's settings and capabilities, fills the preset and patrol
 * lists from them and sets which controls are enabled; ResetSession drops the session. A button
 * press or release looks up its commands in kButtonCommands and either sends a camera command or,
 * with digital PTZ on and protocol 2, reports a direction to the owner's button callback.
 * m_filling keeps list changes made during filling from being taken as operator choices.
 */
#include "station/bridge/ptz/PTZPanelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "station/bridge/ptz/PTZButton.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"

namespace {

// Commands of a hold button. press is sent on press and release on release (Home has none).
// direction is what digital PTZ reports instead; focus and Home have no direction, so they do
// nothing in digital mode.
struct ButtonCommands {
    const char* press;
    const char* release; // null: nothing on release
    int direction;       // digital-PTZ code; 0: none
};

const std::map<int, ButtonCommands> kButtonCommands = {
    {PTZControlId::kTiltUp, {"TiltUp", "TiltStop", PTZDirection::kUp}},
    {PTZControlId::kTiltDown, {"TiltDown", "TiltStop", PTZDirection::kDown}},
    {PTZControlId::kPanLeft, {"PanLeft", "PanStop", PTZDirection::kLeft}},
    {PTZControlId::kPanRight, {"PanRight", "PanStop", PTZDirection::kRight}},
    {PTZControlId::kHome, {"Home", nullptr, 0}},
    {PTZControlId::kZoomIn, {"ZoomTele", "ZoomStop", PTZDirection::kZoomIn}},
    {PTZControlId::kZoomOut, {"ZoomWide", "ZoomStop", PTZDirection::kZoomOut}},
    {PTZControlId::kFocusNear, {"FocusNear", "FocusStop", 0}},
    {PTZControlId::kFocusFar, {"FocusFar", "FocusStop", 0}},
};

// Patrol list item data.
constexpr int kPatrolChoice = 0;
// The item data, not the row, tells patrol from auto pan, because the patrol row is absent when
// the active group has no points.
constexpr int kAutoPanChoice = 1;

QString StationText(uint32_t id)
{
    std::string text;
    LoadTranslatedString(text, id);
    return QString::fromStdString(text);
}

QIcon Bitmap(int number)
{
    // The path is built from the number, e.g. 154 gives ":/bitmaps/154.png".
    return QIcon(QStringLiteral(":/bitmaps/%1.png").arg(number));
}

} // namespace

CPTZPanelDlg::CPTZPanelDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PTZPanel"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    // Run once at construction so the controls' enabled state matches having no session from the
    // start.
    BuildControls();
    RefreshControls();
}

CPTZButton* CPTZPanelDlg::AddButton(int controlId, const QString& textOrBitmap, bool bitmap)
{
    auto* button = new CPTZButton(controlId, this);
    if (bitmap) {
        button->setIcon(QIcon(textOrBitmap));
        button->setIconSize(QSize(24, 24));
    } else {
        button->setText(textOrBitmap);
    }
    button->setFixedSize(34, 30);
    // Press and release both go through the panel, which chooses between a camera command and
    // digital PTZ.
    button->SetHandlers([this](int id) { OnButtonDown(id); }, [this](int id) { OnButtonUp(id); });
    // Every control is registered by id, so RefreshControls and Control can reach it.
    m_controls[controlId] = button;
    return button;
}

void CPTZPanelDlg::BuildControls()
{
    auto* group = new QGroupBox(QStringLiteral("PTZ Control"), this);
    group->setObjectName(QString::number(PTZControlId::kGroup));
    m_controls[PTZControlId::kGroup] = group;

    auto* directions = new QGridLayout;
    directions->addWidget(AddButton(PTZControlId::kTiltUp, QStringLiteral(":/bitmaps/152.png"), true), 0, 1);
    directions->addWidget(AddButton(PTZControlId::kPanLeft, QStringLiteral(":/bitmaps/150.png"), true), 1, 0);
    directions->addWidget(AddButton(PTZControlId::kHome, QStringLiteral(":/bitmaps/153.png"), true), 1, 1);
    directions->addWidget(AddButton(PTZControlId::kPanRight, QStringLiteral(":/bitmaps/151.png"), true), 1, 2);
    directions->addWidget(AddButton(PTZControlId::kTiltDown, QStringLiteral(":/bitmaps/149.png"), true), 2, 1);

    auto label = [this](int id, const char* text) {
        auto* widget = new QLabel(QString::fromLatin1(text), this);
        widget->setObjectName(QString::number(id));
        m_controls[id] = widget;
        return widget;
    };
    auto* lenses = new QGridLayout;
    lenses->addWidget(label(PTZControlId::kZoomLabel, "Zoom"), 0, 0);
    lenses->addWidget(AddButton(PTZControlId::kZoomIn, QStringLiteral("+"), false), 0, 1);
    lenses->addWidget(AddButton(PTZControlId::kZoomOut, QStringLiteral("-"), false), 0, 2);
    lenses->addWidget(label(PTZControlId::kFocusLabel, "Focus"), 1, 0);
    lenses->addWidget(AddButton(PTZControlId::kFocusNear, QStringLiteral("+"), false), 1, 1);
    lenses->addWidget(AddButton(PTZControlId::kFocusFar, QStringLiteral("-"), false), 1, 2);

    auto* top = new QHBoxLayout;
    top->addLayout(directions);
    top->addSpacing(12);
    top->addLayout(lenses);

    m_presets = new QComboBox(this);
    m_presets->setObjectName(QString::number(PTZControlId::kPresetList));
    m_controls[PTZControlId::kPresetList] = m_presets;
    connect(m_presets, &QComboBox::currentIndexChanged, this, &CPTZPanelDlg::OnPresetSelected);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(label(PTZControlId::kPresetLabel, "Preset Point"));
    presetRow->addWidget(m_presets, 1);

    m_patrols = new QComboBox(this);
    m_patrols->setObjectName(QString::number(PTZControlId::kPatrolList));
    m_controls[PTZControlId::kPatrolList] = m_patrols;
    connect(m_patrols, &QComboBox::currentIndexChanged, this, &CPTZPanelDlg::OnPatrolSelected);
    m_patrolButton = new QPushButton(this);
    m_patrolButton->setObjectName(QString::number(PTZControlId::kPatrolButton));
    m_patrolButton->setIconSize(QSize(24, 24));
    m_patrolButton->setFixedSize(34, 30);
    m_controls[PTZControlId::kPatrolButton] = m_patrolButton;
    connect(m_patrolButton, &QPushButton::clicked, this, &CPTZPanelDlg::OnPatrolButton);
    auto* patrolRow = new QHBoxLayout;
    patrolRow->addWidget(m_patrols, 1);
    patrolRow->addWidget(m_patrolButton);

    m_speedDome = new QPushButton(QStringLiteral("Speed Dome Menu"), this);
    m_speedDome->setObjectName(QString::number(PTZControlId::kSpeedDomeMenu));
    m_controls[PTZControlId::kSpeedDomeMenu] = m_speedDome;
    connect(m_speedDome, &QPushButton::clicked, this, &CPTZPanelDlg::OnSpeedDomeMenu);

    m_digitalPtzBox = new QCheckBox(QStringLiteral("Enable Digital PTZ"), this);
    m_digitalPtzBox->setObjectName(QString::number(PTZControlId::kDigitalPtz));
    m_controls[PTZControlId::kDigitalPtz] = m_digitalPtzBox;
    connect(m_digitalPtzBox, &QCheckBox::toggled, this, &CPTZPanelDlg::OnDigitalPtzToggled);

    auto* inside = new QVBoxLayout(group);
    inside->addLayout(top);
    inside->addLayout(presetRow);
    inside->addLayout(patrolRow);
    inside->addWidget(m_speedDome);
    inside->addWidget(m_digitalPtzBox);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);

    // The placeholder row carries -1, which OnPresetSelected rejects, and m_filling keeps its
    // selection from being handled.
    m_filling = true;
    m_presets->addItem(StationText(StationString::kPTZSelectOne), -1);
    m_filling = false;
    ShowPatrolState();
}

QWidget* CPTZPanelDlg::Control(int controlId) const
{
    const auto found = m_controls.find(controlId);
    // Null for an id that was never registered.
    return found == m_controls.end() ? nullptr : found->second;
}

void CPTZPanelDlg::ResetSession()
{
    // Every sender checks m_connected or m_client first, so nothing goes out on the old session
    // until StartSession sets a new one.
    m_client = nullptr;
    m_url.clear();
    m_connected = false;
    m_protocolVersion = 2;
    m_session = XaspSessionRecord{};
    m_settings.Reset();
}

void CPTZPanelDlg::StartSession(IXASPClient* client, const std::string& url, uint32_t sessionNo, int protocolVersion)
{
    m_client = client;
    m_url = url;
    m_session = XaspSessionRecord{sessionNo, 0, 0};
    m_protocolVersion = protocolVersion;
    m_connected = true;
    m_settings.Reset();
    // Version 1 uses the V1 patrol status query; version 2 asks for the full PTZ info and falls
    // back to the patrol status when that fails.
    if (m_protocolVersion == 1) {
        m_client->GetPatrolStatusV1(m_url, "PresetGo", sessionNo, m_settings, m_capabilities);
    } else if (!m_client->GetPTZInfo(m_url, "PresetGo", m_session, m_settings, m_capabilities)) {
        m_client->GetPatrolStatus(m_url, "PresetGo", m_session, m_settings, m_capabilities);
    }
    // Known before the lists are filled, so they offer this camera's presets
    // and patrols rather than what the previous camera allowed.
    m_ptzAvailable = m_settings.PTZEnable != 0;
    FillPresetList();
    FillPatrolList();
    RefreshControls();
}

bool CPTZPanelDlg::CanSteer() const
{
    return m_settings.PTZEnable != 0 && m_ptzAvailable;
}

void CPTZPanelDlg::FillPresetList()
{
    m_filling = true;
    m_presets->clear();
    m_presets->addItem(StationText(StationString::kPTZSelectOne), -1);
    if (m_connected && CanSteer()) {
        // The loop is bounded by both the server's preset count and the array size. Only set
        // presets are listed, each with its index as item data, so gaps are kept: with presets 0
        // and 3 set, the rows carry data 0 and 3.
        for (int i = 0; i < m_settings.MaxPresetNumber && i < CPTZSettings::kPresetCount; ++i) {
            const auto at = static_cast<size_t>(i);
            if (m_settings.PresetSet[at] != 0)
                m_presets->addItem(QString::fromStdString(m_settings.PresetName[at]), i);
        }
    }
    m_presets->setCurrentIndex(0);
    m_filling = false;
}

void CPTZPanelDlg::FillPatrolList()
{
    m_filling = true;
    m_patrols->clear();
    const XaspPatrolSetting& patrol = m_settings.PatrolSetting;
    const int active = patrol.activeGroupIndex;
    // A patrol exists only when the active group index is in range and that group has at least one
    // point.
    const bool hasPatrol = active >= 0 && active < CPTZSettings::kPatrolGroupCount
                        && patrol.groups[static_cast<size_t>(active)].pointCount >= 1;
    if (hasPatrol)
        m_patrols->addItem(StationText(StationString::kPTZPatrol), kPatrolChoice);
    if (m_capabilities.OffersAutoPan())
        m_patrols->addItem(StationText(StationString::kPTZAutoPan), kAutoPanChoice);
    // It counts as running only when the patrol row exists and the server reports it enabled; row
    // 0 is then the patrol, so the state and the choice agree.
    m_patrolRunning = hasPatrol && patrol.enable != 0;
    m_patrols->setCurrentIndex(m_patrols->count() > 0 ? 0 : -1);
    // This is set here because the index change above is ignored while filling, and
    // OnPatrolSelected needs it to stop the right choice.
    m_patrolChoice = m_patrols->count() > 0 ? m_patrols->itemData(0).toInt() : -1;
    m_filling = false;
    ShowPatrolState();
}

void CPTZPanelDlg::ShowPatrolState()
{
    m_patrolButton->setIcon(Bitmap(m_patrolRunning ? 155 : 154));
}

void CPTZPanelDlg::SetDigitalPtz(int flag)
{
    m_digitalPtz = flag != 0 ? 1 : 0;
    // Signals are blocked so that a change made by the dialog does not come back as an operator
    // toggle and a FisheyePtz request.
    const QSignalBlocker quiet(m_digitalPtzBox);
    m_digitalPtzBox->setChecked(m_digitalPtz != 0);
}

void CPTZPanelDlg::RefreshControls()
{
    const bool steer = CanSteer();
    const bool digital = m_digitalPtz != 0;
    // Directions and zoom work in either mode: on the camera when steering is allowed, or
    // digitally.
    const bool moves = steer || digital;
    for (int id : {PTZControlId::kTiltUp, PTZControlId::kTiltDown, PTZControlId::kPanLeft, PTZControlId::kPanRight,
                   PTZControlId::kZoomIn, PTZControlId::kZoomOut, PTZControlId::kZoomLabel})
        m_controls[id]->setEnabled(moves);
    // Presets, Home, focus, the speed dome and patrols need the camera itself, so digital PTZ
    // disables them.
    const bool camera = steer && !digital;
    for (int id : {PTZControlId::kPresetLabel, PTZControlId::kPresetList, PTZControlId::kHome,
                   PTZControlId::kFocusLabel, PTZControlId::kFocusNear, PTZControlId::kFocusFar})
        m_controls[id]->setEnabled(camera);
    m_speedDome->setEnabled(camera && m_capabilities.OffersSpeedDomeMenu());
    // Stays enabled even without a session.
    m_digitalPtzBox->setEnabled(true);
    const bool patrols = m_patrols->count() > 0 && camera;
    m_patrols->setEnabled(patrols);
    m_patrolButton->setEnabled(patrols);
}

void CPTZPanelDlg::SendCommand(const std::string& command)
{
    // The operator sees nothing of a command that fails: the camera simply
    // does not move.
    if (m_protocolVersion == 1)
        m_client->SendPTZCommandV1(m_url, command, m_session.userSessionNo);
    else
        m_client->SendPTZCommand(m_url, command, m_session);
}

void CPTZPanelDlg::OnButtonDown(int controlId)
{
    const auto found = kButtonCommands.find(controlId);
    // Presses without a session and buttons outside the table are ignored.
    if (!m_connected || found == kButtonCommands.end())
        return;
    if (m_digitalPtz == 0) {
        if (CanSteer())
            SendCommand(found->second.press);
        return;
    }
    // Digital PTZ reports only on protocol 2 and only for buttons with a direction, so Home and
    // focus do nothing.
    if (m_protocolVersion == 2 && m_buttonCallback && found->second.direction != 0)
        m_buttonCallback(found->second.direction, m_digitalPtz);
}

void CPTZPanelDlg::OnButtonUp(int controlId)
{
    const auto found = kButtonCommands.find(controlId);
    if (!m_connected || found == kButtonCommands.end())
        return;
    if (m_digitalPtz == 0) {
        // Home has no release command, so its release sends nothing.
        if (CanSteer() && found->second.release != nullptr)
            SendCommand(found->second.release);
        return;
    }
    // Every release reports kStop, whatever the button, which stops the dialog's timer.
    if (m_protocolVersion == 2 && m_buttonCallback && found->second.direction != 0)
        m_buttonCallback(PTZDirection::kStop, m_digitalPtz);
}

void CPTZPanelDlg::OnPresetSelected(int index)
{
    // Ignores changes made while filling, and the -1 of a cleared list.
    if (m_filling || index < 0)
        return;
    const int preset = m_presets->itemData(index).toInt();
    // Drops the placeholder's -1 and any index past the server's preset count.
    if (preset < 0 || preset >= m_settings.MaxPresetNumber)
        return;
    // Posted, as the selection change itself finishes first.
    QMetaObject::invokeMethod(this, [this, preset] { OnPresetGo(preset); }, Qt::QueuedConnection);
}

void CPTZPanelDlg::OnPresetGo(int presetIndex)
{
    // Checked again when the queued call runs, because the session or digital PTZ may have changed
    // in between.
    if (!m_connected || !CanSteer() || m_digitalPtz != 0)
        return;
    char command[32];
    // E.g. preset 3 becomes "PresetGo 3"; 32 bytes hold the text with any int.
    std::snprintf(command, sizeof(command), "PresetGo %d", presetIndex);
    SendCommand(command);
}

void CPTZPanelDlg::SendPatrolCommand(int choice, bool running)
{
    // Patrols are a version-2 request whatever the server's login version.
    const char* command = nullptr;
    // Any choice other than the two known values, e.g. -1 for an empty list, sends nothing.
    if (choice == kPatrolChoice)
        command = running ? "Patrol 1" : "Patrol 0";
    else if (choice == kAutoPanChoice)
        command = running ? "AutoPan" : "AutoPanStop";
    if (command != nullptr && m_client != nullptr)
        m_client->SendPTZCommand(m_url, command, m_session);
}

void CPTZPanelDlg::OnPatrolSelected(int index)
{
    if (m_filling || index < 0)
        return;
    // Picking another row first stops the running choice under its old value, then records the new
    // one; nothing new is started.
    if (m_patrolRunning) {
        SendPatrolCommand(m_patrolChoice, false);
        m_patrolRunning = false;
        ShowPatrolState();
    }
    m_patrolChoice = m_patrols->itemData(index).toInt();
}

void CPTZPanelDlg::OnPatrolButton()
{
    if (!m_connected)
        return;
    // The state flips first, and the command starts or stops according to the new state.
    m_patrolRunning = !m_patrolRunning;
    const int choice = m_patrols->currentIndex() >= 0 ? m_patrols->currentData().toInt() : -1;
    SendPatrolCommand(choice, m_patrolRunning);
    ShowPatrolState();
}

void CPTZPanelDlg::OnSpeedDomeMenu()
{
    // Needs a protocol-2 session with PTZ enabled, so protocol-1 cameras never open the menu from
    // here.
    if (m_connected && m_settings.PTZEnable != 0 && m_protocolVersion == 2)
        m_client->SendPTZCommand(m_url, "OpenSpeedDomeOSDMenu", m_session);
}

void CPTZPanelDlg::OnDigitalPtzToggled(bool checked)
{
    // Stored before the report, so RefreshControls below uses the new mode at once.
    m_digitalPtz = checked ? 1 : 0;
    if (m_digitalPtzChanged) {
        const int flag = m_digitalPtz;
        // Posted with the flag copied, so the owner gets this toggle's value even if the box
        // changes before the call runs.
        QMetaObject::invokeMethod(this, [this, flag] { m_digitalPtzChanged(flag); }, Qt::QueuedConnection);
    }
    RefreshControls();
}
