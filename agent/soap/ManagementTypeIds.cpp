/*
 * Holds one constant table that pairs each fixed type number of the management service with the
 * binding's generated type id, its XML name, its kind and whether its reply is kept, and answers
 * lookups in both directions. Four local macros build the rows at compile time, and a
 * static_assert checks that they run in ascending fixed order. That order lets the lookup by fixed
 * number use a binary search. The reverse lookup by binding id scans every row, because the table
 * is not ordered by that id. ManagementSoapTypeOf goes through FindManagementFixedTypeId, while
 * ManagementFixedIdOf walks the rows itself; nothing writes to the table after it is built.
 */
#include "agent/soap/ManagementTypeIds.h"

#include <algorithm>
#include <array>

#include "agent/soap/SoapBindings.h"

namespace xasoap {

namespace {

// Pastes T onto the binding's SOAP_TYPE_ prefix, so XA_BUILTIN(1, int, ...) names
// SOAP_TYPE_XavoVorunManagementService_int. A T with no such constant fails to compile instead of
// yielding a wrong id. replyStore is false for every built-in row.
#define XA_BUILTIN(n, T, xml) ManagementFixedTypeId{n, SOAP_TYPE_XavoVorunManagementService_##T, xml, ManagementTypeKind::Builtin, false}
// For a fixed number that has an XML name but no binding type: soapType is 0. ManagementSoapTypeOf
// passes that 0 on as "no type", and ManagementFixedIdOf must refuse to match it (see its zero
// check).
#define XA_NONE(n, xml) ManagementFixedTypeId{n, 0, xml, ManagementTypeKind::Builtin, false}
// Like XA_BUILTIN but of kind Class, for schema classes whose generated soap_type() returns the
// pasted constant.
#define XA_CLASS(n, T, xml) ManagementFixedTypeId{n, SOAP_TYPE_XavoVorunManagementService_##T, xml, ManagementTypeKind::Class, false}
// Builds both the id and the name from the operation. For example, getViewTreeResponse gives
// SOAP_TYPE_XavoVorunManagementService_np__getViewTreeResponse and, by stringizing and literal
// concatenation, "np:getViewTreeResponse". `kept` becomes replyStore, and this is the only macro
// that can set it true.
#define XA_RESPONSE(n, op, kept) \
    ManagementFixedTypeId{n, SOAP_TYPE_XavoVorunManagementService_np__##op, "np:" #op, ManagementTypeKind::Response, kept}

// Type names are pasted unexpanded (LONG64 is a macro of the runtime).
// By ascending fixed number (FindManagementFixedTypeId searches it).
constexpr std::array kRows{
    XA_BUILTIN(1, int, "xsd:int"),
    XA_BUILTIN(3, byte, "xsd:byte"),
    XA_BUILTIN(4, string, "xsd:string"),
    XA_BUILTIN(5, _QName, "xsd:QName"),
    XA_BUILTIN(9, unsignedInt, "xsd:unsignedInt"),
    XA_NONE(10, "xsd:long"),
    XA_BUILTIN(11, LONG64, "xsd:long"),
    XA_BUILTIN(12, ULONG64, "xsd:unsignedLong"),
    XA_BUILTIN(26, std__string, "xsd:string"),
    XA_CLASS(31, BIT32_ID_Name_PairItem, "BIT32-ID-Name-PairItem"),
    XA_CLASS(56, SysConfigBasicSimpleItem, "SysConfigBasicSimpleItem"),
    XA_CLASS(57, SysConfigBasicSimpleItemList, "SysConfigBasicSimpleItemList"),
    XA_CLASS(60, SysConfigReadBasicSimpleItem, "SysConfigReadBasicSimpleItem"),
    XA_BUILTIN(61, unsignedByte, "xsd:unsignedByte"),
    XA_CLASS(62, SysConfigReadBasicSimpleItemList, "SysConfigReadBasicSimpleItemList"),
    XA_CLASS(65, SysConfigReadSwitchableSimpleItem, "SysConfigReadSwitchableSimpleItem"),
    XA_BUILTIN(66, bool, "xsd:boolean"),
    XA_CLASS(67, SysConfigReadSwitchableSimpleItemList, "SysConfigReadSwitchableSimpleItemList"),
    XA_CLASS(70, SysConfigBasicDetailItem, "SysConfigBasicDetailItem"),
    XA_CLASS(71, SysConfigSwitchableDetailItem, "SysConfigSwitchableDetailItem"),
    XA_CLASS(72, Entity, "Entity"),
    XA_BUILTIN(73, PointerToULONG64, "xsd:unsignedLong"),
    XA_CLASS(80, IPEntity, "IPEntity"),
    XA_CLASS(84, GroupIPEntity, "GroupIPEntity"),
    XA_CLASS(88, ServerEntity, "ServerEntity"),
    XA_CLASS(92, ServerEntityBasicConfigItem, "ServerEntityBasicConfigItem"),
    XA_CLASS(96, StreamSrc, "StreamSrc"),
    XA_CLASS(97, TransformedStreamSrc, "TransformedStreamSrc"),
    XA_BUILTIN(98, float, "xsd:float"),
    XA_BUILTIN(99, Array16Offloat, "xsd:float"),
    XA_BUILTIN(100, Array9Offloat, "xsd:float"),
    XA_CLASS(101, CarouselStreamSrc, "CarouselStreamSrc"),
    XA_CLASS(102, PTZ, "PTZ"),
    XA_BUILTIN(103, double, "xsd:double"),
    XA_CLASS(104, ViewItem, "ViewItem"),
    XA_CLASS(107, ViewLayoutItem, "ViewLayoutItem"),
    XA_CLASS(108, SingleStreamViewItem, "SingleStreamViewItem"),
    XA_BUILTIN(109, Array4Offloat, "xsd:float"),
    XA_CLASS(115, MetadataNodeViewItem, "MetadataNodeViewItem"),
    XA_CLASS(120, CarouselViewItem, "CarouselViewItem"),
    XA_CLASS(125, PanoViewItem, "PanoViewItem"),
    XA_CLASS(128, EMapViewItem, "EMapViewItem"),
    XA_CLASS(131, IOViewItem, "IOViewItem"),
    XA_CLASS(134, CustomViewItem, "CustomViewItem"),
    XA_CLASS(140, View, "View"),
    XA_CLASS(146, ViewLayout, "ViewLayout"),
    XA_CLASS(150, ViewCarousel, "ViewCarousel"),
    XA_CLASS(151, EditLayoutItem, "EditLayoutItem"),
    XA_CLASS(158, ViewFolder, "ViewFolder"),
    XA_RESPONSE(162, getViewLayoutListResponse, true),
    XA_RESPONSE(176, getViewTreeResponse, true),
    XA_RESPONSE(180, setViewTreeResponse, false),
    XA_CLASS(188, ViewProfile, "ViewProfile"),
    XA_CLASS(192, ViewProfileFolder, "ViewProfileFolder"),
    XA_RESPONSE(196, getViewProfileTreeResponse, true),
    XA_RESPONSE(200, setViewProfileTreeResponse, false),
    XA_RESPONSE(224, getFailoverLogResponse, false),
    XA_RESPONSE(231, migrateServerResponse, false),
    XA_RESPONSE(235, beginCommitResponse, false),
    XA_RESPONSE(239, endCommitResponse, false),
    XA_CLASS(243, ActionParameter, "ActionParameter"),
    XA_CLASS(244, PlayAlertSoundParameter, "PlayAlertSoundParameter"),
    XA_CLASS(245, OnScreenDisplayActionParameter, "OnScreenDisplayActionParameter"),
    XA_CLASS(246, EmailActionParameter, "EmailActionParameter"),
    XA_CLASS(247, TriggerOutputActionParameter, "TriggerOutputActionParameter"),
    XA_CLASS(251, PresetToGoActionParameter, "PresetToGoActionParameter"),
    XA_CLASS(255, VideoPopupActionParameter, "VideoPopupActionParameter"),
    XA_CLASS(259, StartPatrolActionParameter, "StartPatrolActionParameter"),
    XA_CLASS(263, MetadataReportActionParameter, "MetadataReportActionParameter"),
    XA_CLASS(278, DaylySchedule, "DaylySchedule"),
    XA_CLASS(279, WeeklySchedule, "WeeklySchedule"),
    XA_CLASS(280, MonthlySchedule, "MonthlySchedule"),
    XA_CLASS(281, YearlySchedule, "YearlySchedule"),
    XA_CLASS(284, SpecificDaysSchedule, "SpecificDaysSchedule"),
    XA_RESPONSE(288, getSchedulesResponse, false),
    XA_CLASS(314, RecordingScheduleItem, "RecordingScheduleItem"),
    XA_CLASS(315, DisableRecordingScheduleItem, "DisableRecordingScheduleItem"),
    XA_CLASS(316, AlwaysRecordingScheduleItem, "AlwaysRecordingScheduleItem"),
    XA_CLASS(317, EventRecordingScheduleItem, "EventRecordingScheduleItem"),
    XA_CLASS(318, BoostRecordingScheduleItem, "BoostRecordingScheduleItem"),
    XA_RESPONSE(325, getEventCouplesListResponse, true),
    XA_CLASS(344, DeviceTypeList, "DeviceTypeList"),
    XA_RESPONSE(351, getSupportedEventActionListResponse, true),
    XA_RESPONSE(363, getEventActionItemListResponse, true),
    XA_CLASS(379, CustomEventItem, "CustomEventItem"),
    XA_CLASS(385, ConfigCustomEventItem, "ConfigCustomEventItem"),
    XA_RESPONSE(393, getCustomEventListResponse, true),
    XA_CLASS(403, EdgeEventItem, "EdgeEventItem"),
    XA_RESPONSE(409, getEdgeEventListResponse, false),
    XA_RESPONSE(417, getMatrixListResponse, true),
    XA_CLASS(425, Zadaza, "Zadaza"),
    XA_CLASS(426, MatrixList, "MatrixList"),
    XA_RESPONSE(429, getMatrixsResponse, true),
    XA_RESPONSE(438, modifyMatrixsResponse, false),
    XA_RESPONSE(446, compareUserMatrixPriorityResponse, false),
    XA_RESPONSE(450, getUserGroupListResponse, true),
    XA_RESPONSE(455, setUserGroupListResponse, false),
    XA_CLASS(459, UserGroup, "UserGroup"),
    XA_CLASS(460, UserGroupList, "UserGroupList"),
    XA_RESPONSE(463, getUserGroupsResponse, true),
    XA_RESPONSE(468, addUserGroupsResponse, false),
    XA_RESPONSE(472, modifyUserGroupsResponse, false),
    XA_RESPONSE(476, removeUserGroupsResponse, false),
    XA_RESPONSE(484, getUserGroupMappingResponse, true),
    XA_RESPONSE(489, setUserGroupMappingResponse, false),
    XA_RESPONSE(493, getUserListResponse, true),
    XA_RESPONSE(497, setUserListResponse, false),
    XA_CLASS(501, User, "User"),
    XA_CLASS(502, UserList, "UserList"),
    XA_RESPONSE(505, getUsersResponse, true),
    XA_RESPONSE(510, addUsersResponse, false),
    XA_RESPONSE(514, modifyUsersResponse, false),
    XA_RESPONSE(518, removeUsersResponse, false),
    XA_RESPONSE(525, modifyUserPasswordResponse, false),
    XA_RESPONSE(530, getRoleListResponse, true),
    XA_BUILTIN(540, short, "xsd:short"),
    XA_BUILTIN(541, unsignedShort, "xsd:unsignedShort"),
    XA_RESPONSE(542, getAccessRightBitStreamTableResponse, true),
    XA_CLASS(561, Role, "Role"),
    XA_CLASS(563, RoleList, "RoleList"),
    XA_RESPONSE(571, getCurrentRoleResponse, true),
    XA_RESPONSE(589, managementServiceAddressConfirmResponse, false),
    XA_RESPONSE(596, getConfigDefinedByClientResponse, false),
    XA_RESPONSE(599, setConfigDefinedByClientResponse, false),
    XA_CLASS(610, UserServerAddressBookItem, "UserServerAddressBookItem"),
    XA_CLASS(612, UserServerAddressBookList, "UserServerAddressBookList"),
    XA_RESPONSE(615, getServerAddressBookResponse, true),
    XA_RESPONSE(618, setConfigServerAddressBookResponse, false),
    XA_RESPONSE(620, getSyncOEMStringResponse, false),
    XA_CLASS(633, ManageServer, "ManageServer"),
    XA_CLASS(634, ManageServerBasicConfigItem, "ManageServerBasicConfigItem"),
    XA_CLASS(785, RecordingServer, "RecordingServer"),
    XA_CLASS(786, RecordingServerBasicConfigItem, "RecordingServerBasicConfigItem"),
    XA_CLASS(787, VideoDevice, "VideoDevice"),
    XA_CLASS(788, IODevice, "IODevice"),
    XA_CLASS(789, OutputProfile, "OutputProfile"),
    XA_CLASS(792, Camera, "Camera"),
    XA_CLASS(794, IOEntity, "IOEntity"),
    XA_CLASS(795, DigitalInput, "DigitalInput"),
    XA_CLASS(796, OutputRelay, "OutputRelay"),
    XA_CLASS(797, Microphone, "Microphone"),
    XA_CLASS(798, Speaker, "Speaker"),
    XA_CLASS(800, PTZMotor, "PTZMotor"),
    XA_CLASS(830, SearchedDeviceList, "SearchedDeviceList"),
    XA_RESPONSE(874, getConfigRecordingScheduleResponse, false),
    XA_CLASS(886, AssociateList, "AssociateList"),
    XA_CLASS(887, CameraAssociateCameraList, "CameraAssociateCameraList"),
    XA_CLASS(890, CameraAssociateServerItem, "CameraAssociateServerItem"),
    XA_CLASS(891, CameraAssociateServerList, "CameraAssociateServerList"),
    XA_RESPONSE(894, getCameraAssociateListResponse, true),
    XA_CLASS(922, MetadataServer, "MetadataServer"),
    XA_CLASS(923, MetadataNode, "MetadataNode"),
    XA_CLASS(928, MetadataSourceDevice, "MetadataSourceDevice"),
    XA_CLASS(929, MetadataServerBasicConfigItem, "MetadataServerBasicConfigItem"),
    XA_CLASS(951, StringFilterProfile, "StringFilterProfile"),
    XA_CLASS(952, StringFilterProfileList, "StringFilterProfileList"),
    XA_RESPONSE(984, getMetadataSourceNodeAdditionalParameterResponse, true),
    XA_BUILTIN(1007, unsignedInt, "xsd:unsignedInt"),
    XA_RESPONSE(1018, getSupportMetadataPluginInfoResponse, true),
    XA_RESPONSE(1019, getSupportMetadataPluginInfoV2Response, false),
    XA_RESPONSE(1032, getMetadataSourceNodeTagResponse, true),
    XA_RESPONSE(1042, getMetadataDisplayOptionResponse, true),
    XA_CLASS(1103, IVSServer, "IVSServer"),
    XA_CLASS(1104, IVSChannel, "IVSChannel"),
    XA_CLASS(1108, IVSPlugin, "IVSPlugin"),
    XA_CLASS(1110, IVSServerBasicConfigItem, "IVSServerBasicConfigItem"),
    XA_RESPONSE(1111, getServerListResponse, true),
    XA_RESPONSE(1123, getDeviceListResponse, true),
    XA_CLASS(1146, Indicator, "Indicator"),
    XA_CLASS(1147, MetadataSourceIndicator, "MetadataSourceIndicator"),
    XA_CLASS(1148, MetadataNodeIndicator, "MetadataNodeIndicator"),
    XA_CLASS(1149, VideoDeviceIndicator, "VideoDeviceIndicator"),
    XA_CLASS(1150, IODeviceIndicator, "IODeviceIndicator"),
    XA_CLASS(1151, CameraIndicator, "CameraIndicator"),
    XA_CLASS(1152, ServerIndicator, "ServerIndicator"),
    XA_CLASS(1153, IOIndicator, "IOIndicator"),
    XA_CLASS(1157, EMapIndicator, "EMapIndicator"),
    XA_CLASS(1158, EMapTreeList, "EMapTreeList"),
    XA_RESPONSE(1161, getEMapTreeListResponse, true),
    XA_RESPONSE(1166, getEMapImageIDListResponse, true),
    XA_RESPONSE(1170, getEMapIconImageIDListResponse, true),
    XA_RESPONSE(1180, getEMapImageResponse, false),
    XA_RESPONSE(1184, getEMapIconImageResponse, false),
    XA_RESPONSE(1188, setEMapTreeListResponse, false),
    XA_BUILTIN(1192, PointerToint, "xsd:int"),
    XA_RESPONSE(1194, setEMapImageResponse, false),
    XA_CLASS(1199, CarouselSource, "CarouselSource"),
    XA_CLASS(1203, Carousel, "Carousel"),
    XA_CLASS(1216, PanoramaSource, "PanoramaSource"),
    XA_CLASS(1220, Panorama, "Panorama"),
    XA_RESPONSE(1224, getPanoramaListResponse, true),
    XA_RESPONSE(1229, setPanoramaListResponse, false),
    XA_RESPONSE(1236, getServerConnectionStatusResponse, false),
    XA_BUILTIN(1250, PointerTounsignedInt, "xsd:unsignedInt"),
    XA_RESPONSE(1254, getManagementVolumeResponse, false),
    XA_RESPONSE(1277, getPresentServerBasicStatusResponse, false),
    XA_CLASS(1326, SystemReportActionParameter, "SystemReportActionParameter"),
};

#undef XA_RESPONSE
#undef XA_CLASS
#undef XA_NONE
#undef XA_BUILTIN

// std::is_sorted runs at compile time here, so a row added out of order stops the build instead of
// making lower_bound miss rows at run time. The check only requires non-descending order, so two
// rows with one fixed number would pass, and lower_bound would then always find the first of them.
static_assert(std::is_sorted(kRows.begin(), kRows.end(),
                             [](const auto& a, const auto& b) { return a.fixed < b.fixed; }));

} // namespace

// The span covers kRows, which has static storage, so it stays valid for the whole program;
// callers see the rows in the ascending order the static_assert enforces.
std::span<const ManagementFixedTypeId> ManagementFixedTypeIds()
{
    return kRows;
}

// Binary search over the sorted table; returns a pointer into kRows itself, or null for a number
// the table lacks.
const ManagementFixedTypeId* FindManagementFixedTypeId(int fixed)
{
    // lower_bound yields the first row whose fixed is not less than the key. For example, 615
    // lands on the row 615, 616 lands on the row 618, and 2000 lands on end().
    const auto it = std::lower_bound(kRows.begin(), kRows.end(), fixed,
                                     [](const ManagementFixedTypeId& row, int n) { return row.fixed < n; });
    // The equality test turns a near miss into null: for 616 the found row holds 618, so the
    // result is null. end() (any key above 1326) gives null too. Zero and negative keys land on
    // the first row, 1, and fail the same test.
    return it != kRows.end() && it->fixed == fixed ? &*it : nullptr;
}

// Maps a fixed number straight to the binding's id. 0 comes back both for numbers absent from the
// table and for XA_NONE rows such as 10, so callers cannot tell those two cases apart by the
// result.
int ManagementSoapTypeOf(int fixed)
{
    // For example, 615 finds the getServerAddressBookResponse row and yields its
    // np__getServerAddressBookResponse constant, while 10 finds a row whose soapType is 0.
    const ManagementFixedTypeId* row = FindManagementFixedTypeId(fixed);
    return row ? row->soapType : 0;
}

// Reverse lookup, from binding id to fixed number. The table is ordered by fixed number, not by
// soapType, so this is a linear scan, and the first match wins.
int ManagementFixedIdOf(int soapType)
{
    // 0 is the soapType of XA_NONE rows; without this check a 0 argument would match row 10 and
    // answer 10 instead of "unknown".
    if (soapType == 0)
        return 0;
    // Rows are visited in ascending fixed order, so a binding id that several rows share answers
    // the smallest. unsignedInt sits on rows 9 and 1007 and yields 9, so 1007 is never returned.
    for (const ManagementFixedTypeId& row : kRows)
        if (row.soapType == soapType)
            return row.fixed;
    // Ids of other bindings, and ids this table does not list, fall through to 0, the same answer
    // as the zero check gives.
    return 0;
}

} // namespace xasoap
