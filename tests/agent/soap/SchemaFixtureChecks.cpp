// What the schema fixtures (fixtures/schema-*.xml) hold, member by member:
// each leaf there carries its own value, so a member read into the wrong
// place, with the wrong kind or not at all shows here.
#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/SchemaTestSupport.h"

namespace xatest {

namespace mg = XavoVorunManagementService;

// Compares each schema type read from the fixtures against the exact values written into them, one
// Check function per group of types. Every block asks c.Get for one type by its element name and
// generated SOAP type id, and walks the members only when a non-null object comes back, so a
// missing element skips just that block. Leaf values carry a serial that restarts at 1 in each
// function: strings read Type.member.N, 64-bit unsigned values 5000000000+N, 32-bit unsigned
// 3000000000+N, ints -(100000+N), floats N.5 and doubles N.25. A list of structures holds one
// filled element whose own structure lists are expected empty, while lists of plain values hold
// two entries.
void CheckSchemaEntities(SchemaChecker& c)
{
    // Entity's serials run 1 to 6 in member order: parentId 5000000001, id 5000000002, name.3,
    // enable at 4, info.5 and uiOrder 3000000006. Flags show only true or false, so a gap in the
    // visible numbers, here 4, marks where a bool sits. Every later type that carries these six
    // members repeats this order with its own serials.
    if (const auto* o = c.Get<mg::Entity>("Entity", SOAP_TYPE_XavoVorunManagementService_Entity)) {
        // parentId is a pointer. Ptr's result gates nothing, so the explicit null test on the next
        // statement is what keeps a missing parentId from being dereferenced; the value check runs
        // only when the pointer is set.
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000001ull, "*o->parentId");
        // 5000000002 is above 4294967295, the largest 32-bit unsigned value, so id only matches
        // when it is read and stored at 64-bit width; the same holds for every 5000000000-based
        // expectation in this file.
        c.Eq(o->id, 5000000002ull, "o->id");
        c.Eq(o->name, "Entity.name.3", "o->name");
        // enable uses serial 4 but shows it nowhere. This is why the expected text jumps from
        // Entity.name.3 to Entity.info.5.
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.5", "o->info");
        // 3000000006 is above 2147483647, the largest signed 32-bit value, so the value as written
        // fits only an unsigned 32-bit or wider member. The 3000000000 base is used for every
        // unsigned 32-bit leaf in these checks.
        c.Eq(o->uiOrder, 3000000006u, "o->uiOrder");
    }
    // EntityList elements are reached with ->, so item stores pointers to Entity objects rather
    // than values. Its one element takes serials 7 to 12, continuing straight on from the
    // standalone Entity block, with 10 as the flag.
    if (const auto* o = c.Get<mg::EntityList>("EntityList", SOAP_TYPE_XavoVorunManagementService_EntityList)) {
        // The expected count is 1: a list of structures holds exactly one element in these
        // fixtures, so an extra element parsed from a neighbour or a dropped one both fail here.
        c.Size(o->item.size(), 1, "o->item");
        // Size does not stop the block, so this guard is what keeps item[0] from being read when
        // the list came back empty. Every indexed access in this file sits behind a guard of this
        // kind.
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000007ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000008ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.9", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.11", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000012u, "o->item[0]->uiOrder");
        }
    }
    // InterfaceItem has no Entity members: addresses and ports alternate, serials 13 to 19, ending
    // with mac.19. Ports are unsigned 32-bit (3000000014, 3000000016, 3000000018), so each port
    // falls between the address strings that bracket its serial.
    if (const auto* o = c.Get<mg::InterfaceItem>("InterfaceItem", SOAP_TYPE_XavoVorunManagementService_InterfaceItem)) {
        // The expected text keeps the fixture spelling ip-LAN with a hyphen, while the C++ member
        // is ip_LAN; a hyphen in a schema name becomes an underscore in the accessor, so the two
        // spellings must not be unified when editing either side.
        c.Eq(o->ip_LAN, "InterfaceItem.ip-LAN.13", "o->ip_LAN");
        c.Eq(o->port_LAN, 3000000014u, "o->port_LAN");
        c.Eq(o->ip_Talk, "InterfaceItem.ip-Talk.15", "o->ip_Talk");
        c.Eq(o->port_Talk, 3000000016u, "o->port_Talk");
        c.Eq(o->ip_WAN, "InterfaceItem.ip-WAN.17", "o->ip_WAN");
        c.Eq(o->port_WAN, 3000000018u, "o->port_WAN");
        c.Eq(o->mac, "InterfaceItem.mac.19", "o->mac");
    }
    // InterfaceList elements are reached with a dot, so item holds InterfaceItem values and not
    // pointers. Its one element runs from ip-LAN.20 to mac.26, the next seven serials after the
    // standalone InterfaceItem.
    if (const auto* o = c.Get<mg::InterfaceList>("InterfaceList", SOAP_TYPE_XavoVorunManagementService_InterfaceList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].ip_LAN, "InterfaceItem.ip-LAN.20", "o->item[0].ip_LAN");
        c.Eq(o->item[0].port_LAN, 3000000021u, "o->item[0].port_LAN");
        c.Eq(o->item[0].ip_Talk, "InterfaceItem.ip-Talk.22", "o->item[0].ip_Talk");
        c.Eq(o->item[0].port_Talk, 3000000023u, "o->item[0].port_Talk");
        c.Eq(o->item[0].ip_WAN, "InterfaceItem.ip-WAN.24", "o->item[0].ip_WAN");
        c.Eq(o->item[0].port_WAN, 3000000025u, "o->item[0].port_WAN");
        c.Eq(o->item[0].mac, "InterfaceItem.mac.26", "o->item[0].mac");
        }
    }
    // IPEntity first repeats the six Entity members, serials 27 to 32, whose expected strings keep
    // the Entity prefix (Entity.name.29) rather than IPEntity, because the text names the type the
    // member comes from. An embedded interfaceList with one InterfaceItem follows at 33 to 39.
    if (const auto* o = c.Get<mg::IPEntity>("IPEntity", SOAP_TYPE_XavoVorunManagementService_IPEntity)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000027ull, "*o->parentId");
        c.Eq(o->id, 5000000028ull, "o->id");
        c.Eq(o->name, "Entity.name.29", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.31", "o->info");
        c.Eq(o->uiOrder, 3000000032u, "o->uiOrder");
        // interfaceList is a member object, not a pointer, so it needs no presence check; only its
        // element count is compared before item[0] is read.
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.33", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000034u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.35", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000036u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.37", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000038u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.39", "o->interfaceList.item[0].mac");
        }
    }
    // IPEntityList holds pointers to IPEntity. Inside a listed element the structure list
    // interfaceList is expected empty, so no interface serials are spent there: uiOrder at 45 is
    // the last leaf and the next block starts at 46.
    if (const auto* o = c.Get<mg::IPEntityList>("IPEntityList", SOAP_TYPE_XavoVorunManagementService_IPEntityList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000040ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000041ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.42", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.44", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000045u, "o->item[0]->uiOrder");
        // A zero count here fails if any InterfaceItem was read into the nested list, which the
        // fixture leaves empty at this depth.
        c.Size(o->item[0]->interfaceList.item.size(), 0, "o->item[0]->interfaceList.item");
        }
    }
    // GroupIPEntity carries the Entity six (46 to 51), one interface element (52 to 58), then
    // brand, model, loginName and password (59 to 62), a childList with one child (63 to 68) and
    // the two feasible strings at 69 and 70, so the serials run unbroken in member order.
    if (const auto* o = c.Get<mg::GroupIPEntity>("GroupIPEntity", SOAP_TYPE_XavoVorunManagementService_GroupIPEntity)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000046ull, "*o->parentId");
        c.Eq(o->id, 5000000047ull, "o->id");
        c.Eq(o->name, "Entity.name.48", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.50", "o->info");
        c.Eq(o->uiOrder, 3000000051u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.52", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000053u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.54", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000055u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.56", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000057u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.58", "o->interfaceList.item[0].mac");
        }
        // From here the prefix switches from Entity to GroupIPEntity, marking the members this
        // type adds on top of the IPEntity ones.
        c.Eq(o->brand, "GroupIPEntity.brand.59", "o->brand");
        c.Eq(o->model, "GroupIPEntity.model.60", "o->model");
        c.Eq(o->loginName, "GroupIPEntity.loginName.61", "o->loginName");
        c.Eq(o->password, "GroupIPEntity.password.62", "o->password");
        // childList holds pointers, reached with ->. Its one child is checked only for the six
        // Entity members, 63 to 68, which are the members reachable through the element pointer's
        // declared type here.
        c.Size(o->childList.item.size(), 1, "o->childList.item");
        if (o->childList.item.size() > 0) {
        c.Ptr(o->childList.item[0]->parentId, "o->childList.item[0]->parentId");
        if (o->childList.item[0]->parentId) c.Eq(*o->childList.item[0]->parentId, 5000000063ull, "*o->childList.item[0]->parentId");
        c.Eq(o->childList.item[0]->id, 5000000064ull, "o->childList.item[0]->id");
        c.Eq(o->childList.item[0]->name, "Entity.name.65", "o->childList.item[0]->name");
        c.Eq(o->childList.item[0]->enable, true, "o->childList.item[0]->enable");
        c.Eq(o->childList.item[0]->info, "Entity.info.67", "o->childList.item[0]->info");
        c.Eq(o->childList.item[0]->uiOrder, 3000000068u, "o->childList.item[0]->uiOrder");
        }
        c.Eq(o->feasibleBrand, "GroupIPEntity.feasibleBrand.69", "o->feasibleBrand");
        c.Eq(o->feasibleModel, "GroupIPEntity.feasibleModel.70", "o->feasibleModel");
    }
    // GroupIPEntityList holds pointers to GroupIPEntity. Both nested structure lists,
    // interfaceList and childList, are expected empty, so the scalars run 71 to 82 with only the
    // enable flag at 74 missing from the visible numbers.
    if (const auto* o = c.Get<mg::GroupIPEntityList>("GroupIPEntityList", SOAP_TYPE_XavoVorunManagementService_GroupIPEntityList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000071ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000072ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.73", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.75", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000076u, "o->item[0]->uiOrder");
        c.Size(o->item[0]->interfaceList.item.size(), 0, "o->item[0]->interfaceList.item");
        c.Eq(o->item[0]->brand, "GroupIPEntity.brand.77", "o->item[0]->brand");
        c.Eq(o->item[0]->model, "GroupIPEntity.model.78", "o->item[0]->model");
        c.Eq(o->item[0]->loginName, "GroupIPEntity.loginName.79", "o->item[0]->loginName");
        c.Eq(o->item[0]->password, "GroupIPEntity.password.80", "o->item[0]->password");
        c.Size(o->item[0]->childList.item.size(), 0, "o->item[0]->childList.item");
        c.Eq(o->item[0]->feasibleBrand, "GroupIPEntity.feasibleBrand.81", "o->item[0]->feasibleBrand");
        c.Eq(o->item[0]->feasibleModel, "GroupIPEntity.feasibleModel.82", "o->item[0]->feasibleModel");
        }
    }
    // ServerEntity repeats the IPEntity members (83 to 95) and adds timeZone, totalVolumeSize,
    // serveMode, serverVersion, the hasRedundantPower flag at 101 and four unsigned platform and
    // compatibility codes, 102 to 105. The same tail reappears in every server type further down.
    if (const auto* o = c.Get<mg::ServerEntity>("ServerEntity", SOAP_TYPE_XavoVorunManagementService_ServerEntity)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000083ull, "*o->parentId");
        c.Eq(o->id, 5000000084ull, "o->id");
        c.Eq(o->name, "Entity.name.85", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.87", "o->info");
        c.Eq(o->uiOrder, 3000000088u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.89", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000090u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.91", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000092u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.93", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000094u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.95", "o->interfaceList.item[0].mac");
        }
        // timeZone is embedded by value and read with a dot, so it needs no presence check;
        // areaCode and dst are signed ints, -100096 and -100097, the negative range marking plain
        // int leaves.
        c.Eq(o->timeZone.areaCode, -100096, "o->timeZone.areaCode");
        c.Eq(o->timeZone.dst, -100097, "o->timeZone.dst");
        // totalVolumeSize is 64-bit (5000000098) while serveMode right after is 32-bit unsigned
        // (3000000099), so each is checked against its own width.
        c.Eq(o->totalVolumeSize, 5000000098ull, "o->totalVolumeSize");
        c.Eq(o->serveMode, 3000000099u, "o->serveMode");
        c.Eq(o->serverVersion, "ServerEntity.serverVersion.100", "o->serverVersion");
        c.Eq(o->hasRedundantPower, true, "o->hasRedundantPower");
        c.Eq(o->configCompatibility, 3000000102u, "o->configCompatibility");
        c.Eq(o->osPlatform, 3000000103u, "o->osPlatform");
        c.Eq(o->hwPlatform, 3000000104u, "o->hwPlatform");
        c.Eq(o->hwPlatform_addtion_info_1, 3000000105u, "o->hwPlatform_addtion_info_1");
    }
    // ServerEntityList holds pointers. The listed element's interfaceList is empty, but timeZone,
    // being a value member and not a list, is still filled at 112 and 113, so the empty rule
    // applies only to structure lists.
    if (const auto* o = c.Get<mg::ServerEntityList>("ServerEntityList", SOAP_TYPE_XavoVorunManagementService_ServerEntityList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000106ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000107ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.108", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.110", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000111u, "o->item[0]->uiOrder");
        c.Size(o->item[0]->interfaceList.item.size(), 0, "o->item[0]->interfaceList.item");
        c.Eq(o->item[0]->timeZone.areaCode, -100112, "o->item[0]->timeZone.areaCode");
        c.Eq(o->item[0]->timeZone.dst, -100113, "o->item[0]->timeZone.dst");
        c.Eq(o->item[0]->totalVolumeSize, 5000000114ull, "o->item[0]->totalVolumeSize");
        c.Eq(o->item[0]->serveMode, 3000000115u, "o->item[0]->serveMode");
        c.Eq(o->item[0]->serverVersion, "ServerEntity.serverVersion.116", "o->item[0]->serverVersion");
        c.Eq(o->item[0]->hasRedundantPower, true, "o->item[0]->hasRedundantPower");
        c.Eq(o->item[0]->configCompatibility, 3000000118u, "o->item[0]->configCompatibility");
        c.Eq(o->item[0]->osPlatform, 3000000119u, "o->item[0]->osPlatform");
        c.Eq(o->item[0]->hwPlatform, 3000000120u, "o->item[0]->hwPlatform");
        c.Eq(o->item[0]->hwPlatform_addtion_info_1, 3000000121u, "o->item[0]->hwPlatform_addtion_info_1");
        }
    }
    // The basic-config item checks the six Entity members, 122 to 127, and serveMode at 128, and
    // reads nothing more from the object.
    if (const auto* o = c.Get<mg::ServerEntityBasicConfigItem>("ServerEntityBasicConfigItem", SOAP_TYPE_XavoVorunManagementService_ServerEntityBasicConfigItem)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000122ull, "*o->parentId");
        c.Eq(o->id, 5000000123ull, "o->id");
        c.Eq(o->name, "Entity.name.124", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.126", "o->info");
        c.Eq(o->uiOrder, 3000000127u, "o->uiOrder");
        c.Eq(o->serveMode, 3000000128u, "o->serveMode");
    }
    // ServerEntityBasicConfigList holds pointers; its one element repeats the basic-config shape
    // at serials 129 to 135, the enable flag at 132.
    if (const auto* o = c.Get<mg::ServerEntityBasicConfigList>("ServerEntityBasicConfigList", SOAP_TYPE_XavoVorunManagementService_ServerEntityBasicConfigList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000129ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000130ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.131", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.133", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000134u, "o->item[0]->uiOrder");
        c.Eq(o->item[0]->serveMode, 3000000135u, "o->item[0]->serveMode");
        }
    }
    // StreamSrc's id is a server/device pair of 64-bit values, 5000000136 and 5000000137.
    // profileId is a signed int at -100138, and serial 139 is the isAutoOutputProfile flag.
    if (const auto* o = c.Get<mg::StreamSrc>("StreamSrc", SOAP_TYPE_XavoVorunManagementService_StreamSrc)) {
        c.Eq(o->id.server, 5000000136ull, "o->id.server");
        c.Eq(o->id.device, 5000000137ull, "o->id.device");
        c.Eq(o->profileId, -100138, "o->profileId");
        c.Eq(o->isAutoOutputProfile, true, "o->isAutoOutputProfile");
    }
    // TransformedStreamSrc repeats the StreamSrc members (140 to 143) and adds two float arrays,
    // transMatrix with indices 0 to 15 and homoMatrix 0 to 8. Each entry takes its own serial,
    // 144.5 to 168.5, so a shifted or reordered entry fails at its own index.
    if (const auto* o = c.Get<mg::TransformedStreamSrc>("TransformedStreamSrc", SOAP_TYPE_XavoVorunManagementService_TransformedStreamSrc)) {
        c.Eq(o->id.server, 5000000140ull, "o->id.server");
        c.Eq(o->id.device, 5000000141ull, "o->id.device");
        c.Eq(o->profileId, -100142, "o->profileId");
        c.Eq(o->isAutoOutputProfile, true, "o->isAutoOutputProfile");
        // Halves are exact in binary floating point, so 144.5f and its neighbours carry no
        // rounding error. Indices are read without any size check, so transMatrix must provide at
        // least 16 entries and homoMatrix at least 9.
        c.Eq(o->transMatrix[0], 144.5f, "o->transMatrix[0]");
        c.Eq(o->transMatrix[1], 145.5f, "o->transMatrix[1]");
        c.Eq(o->transMatrix[2], 146.5f, "o->transMatrix[2]");
        c.Eq(o->transMatrix[3], 147.5f, "o->transMatrix[3]");
        c.Eq(o->transMatrix[4], 148.5f, "o->transMatrix[4]");
        c.Eq(o->transMatrix[5], 149.5f, "o->transMatrix[5]");
        c.Eq(o->transMatrix[6], 150.5f, "o->transMatrix[6]");
        c.Eq(o->transMatrix[7], 151.5f, "o->transMatrix[7]");
        c.Eq(o->transMatrix[8], 152.5f, "o->transMatrix[8]");
        c.Eq(o->transMatrix[9], 153.5f, "o->transMatrix[9]");
        c.Eq(o->transMatrix[10], 154.5f, "o->transMatrix[10]");
        c.Eq(o->transMatrix[11], 155.5f, "o->transMatrix[11]");
        c.Eq(o->transMatrix[12], 156.5f, "o->transMatrix[12]");
        c.Eq(o->transMatrix[13], 157.5f, "o->transMatrix[13]");
        c.Eq(o->transMatrix[14], 158.5f, "o->transMatrix[14]");
        c.Eq(o->transMatrix[15], 159.5f, "o->transMatrix[15]");
        // homoMatrix picks up where transMatrix ended: 159.5 is transMatrix[15], so homoMatrix[0]
        // is 160.5, and the nine entries end at 168.5.
        c.Eq(o->homoMatrix[0], 160.5f, "o->homoMatrix[0]");
        c.Eq(o->homoMatrix[1], 161.5f, "o->homoMatrix[1]");
        c.Eq(o->homoMatrix[2], 162.5f, "o->homoMatrix[2]");
        c.Eq(o->homoMatrix[3], 163.5f, "o->homoMatrix[3]");
        c.Eq(o->homoMatrix[4], 164.5f, "o->homoMatrix[4]");
        c.Eq(o->homoMatrix[5], 165.5f, "o->homoMatrix[5]");
        c.Eq(o->homoMatrix[6], 166.5f, "o->homoMatrix[6]");
        c.Eq(o->homoMatrix[7], 167.5f, "o->homoMatrix[7]");
        c.Eq(o->homoMatrix[8], 168.5f, "o->homoMatrix[8]");
    }
    // CarouselStreamSrc repeats the stream source members (169 to 172) and adds displayDuration, a
    // signed int at -100173.
    if (const auto* o = c.Get<mg::CarouselStreamSrc>("CarouselStreamSrc", SOAP_TYPE_XavoVorunManagementService_CarouselStreamSrc)) {
        c.Eq(o->id.server, 5000000169ull, "o->id.server");
        c.Eq(o->id.device, 5000000170ull, "o->id.device");
        c.Eq(o->profileId, -100171, "o->profileId");
        c.Eq(o->isAutoOutputProfile, true, "o->isAutoOutputProfile");
        c.Eq(o->displayDuration, -100173, "o->displayDuration");
    }
    // PTZ's p, t and z are doubles. The .25 fraction marks double leaves just as .5 marks floats;
    // quarters are also exact in binary, so 174.25 to 176.25 carry no rounding error.
    if (const auto* o = c.Get<mg::PTZ>("PTZ", SOAP_TYPE_XavoVorunManagementService_PTZ)) {
        c.Eq(o->p, 174.25, "o->p");
        c.Eq(o->t, 175.25, "o->t");
        c.Eq(o->z, 176.25, "o->z");
    }
}

// Checks the view, layout, carousel, folder, matrix and profile types. Serials restart at 1, with
// ViewItem.row at -100001 and the last leaf, a ViewProfileFolderList flag, at 325.
void CheckSchemaViews(SchemaChecker& c)
{
    // ViewItem holds five int geometry members (-100001 to -100005) and four flags at serials 6 to
    // 9, then the XML member at slot 10; every view item type below begins with these ten leaves.
    if (const auto* o = c.Get<mg::ViewItem>("ViewItem", SOAP_TYPE_XavoVorunManagementService_ViewItem)) {
        c.Eq(o->row, -100001, "o->row");
        c.Eq(o->col, -100002, "o->col");
        c.Eq(o->rowSpan, -100003, "o->rowSpan");
        c.Eq(o->colSpan, -100004, "o->colSpan");
        c.Eq(o->orderNumber, -100005, "o->orderNumber");
        // The four flags all expect true, so a flag read into its neighbour does not show here;
        // only a flag left unread or read as false fails.
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        // The XML member goes through Literal, not Eq. Its expected text ends in .9, the serial of
        // the flag before it, although it occupies slot 10; the next block starts at 11. The XML
        // members checked with Literal throughout follow this offset by one.
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.9", "o->customParameterXMLString");
    }
    // ViewLayoutItem holds only the five int geometry members, -100011 to -100015, with no flags
    // and no XML member.
    if (const auto* o = c.Get<mg::ViewLayoutItem>("ViewLayoutItem", SOAP_TYPE_XavoVorunManagementService_ViewLayoutItem)) {
        c.Eq(o->row, -100011, "o->row");
        c.Eq(o->col, -100012, "o->col");
        c.Eq(o->rowSpan, -100013, "o->rowSpan");
        c.Eq(o->colSpan, -100014, "o->colSpan");
        c.Eq(o->orderNumber, -100015, "o->orderNumber");
    }
    // SingleStreamViewItem repeats the ViewItem leaves (16 to 25), then a digitalPTZ of doubles,
    // an embedded src of StreamSrc shape, a fixedRatio flag, three unsigned codes and three float
    // arrays of four entries each, the whole set running to 48.5.
    if (const auto* o = c.Get<mg::SingleStreamViewItem>("SingleStreamViewItem", SOAP_TYPE_XavoVorunManagementService_SingleStreamViewItem)) {
        c.Eq(o->row, -100016, "o->row");
        c.Eq(o->col, -100017, "o->col");
        c.Eq(o->rowSpan, -100018, "o->rowSpan");
        c.Eq(o->colSpan, -100019, "o->colSpan");
        c.Eq(o->orderNumber, -100020, "o->orderNumber");
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        // Text .24, slot 25: the XML member again shows the serial before its own, and
        // digitalPTZ.p follows at 26.25.
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.24", "o->customParameterXMLString");
        // digitalPTZ is embedded by value and read with dots; its three doubles are 26.25, 27.25
        // and 28.25.
        c.Eq(o->digitalPTZ.p, 26.25, "o->digitalPTZ.p");
        c.Eq(o->digitalPTZ.t, 27.25, "o->digitalPTZ.t");
        c.Eq(o->digitalPTZ.z, 28.25, "o->digitalPTZ.z");
        // src is an embedded stream source: id server and device are 64-bit (29, 30), profileId is
        // an int at -100031 and serial 32 is its flag.
        c.Eq(o->src.id.server, 5000000029ull, "o->src.id.server");
        c.Eq(o->src.id.device, 5000000030ull, "o->src.id.device");
        c.Eq(o->src.profileId, -100031, "o->src.profileId");
        c.Eq(o->src.isAutoOutputProfile, true, "o->src.isAutoOutputProfile");
        // fixedRatio takes serial 33, which is why viewType, the first unsigned code after it, is
        // 3000000034.
        c.Eq(o->fixedRatio, true, "o->fixedRatio");
        c.Eq(o->viewType, 3000000034u, "o->viewType");
        c.Eq(o->cameraPosition, 3000000035u, "o->cameraPosition");
        c.Eq(o->currentQuadCellIndex, 3000000036u, "o->currentQuadCellIndex");
        // positionPanView, positionTiltView and positionZoomView are each read at indices 0 to 3
        // with no size check, so each must provide four entries; together they take serials 37.5
        // to 48.5.
        c.Eq(o->positionPanView[0], 37.5f, "o->positionPanView[0]");
        c.Eq(o->positionPanView[1], 38.5f, "o->positionPanView[1]");
        c.Eq(o->positionPanView[2], 39.5f, "o->positionPanView[2]");
        c.Eq(o->positionPanView[3], 40.5f, "o->positionPanView[3]");
        c.Eq(o->positionTiltView[0], 41.5f, "o->positionTiltView[0]");
        c.Eq(o->positionTiltView[1], 42.5f, "o->positionTiltView[1]");
        c.Eq(o->positionTiltView[2], 43.5f, "o->positionTiltView[2]");
        c.Eq(o->positionTiltView[3], 44.5f, "o->positionTiltView[3]");
        c.Eq(o->positionZoomView[0], 45.5f, "o->positionZoomView[0]");
        c.Eq(o->positionZoomView[1], 46.5f, "o->positionZoomView[1]");
        c.Eq(o->positionZoomView[2], 47.5f, "o->positionZoomView[2]");
        c.Eq(o->positionZoomView[3], 48.5f, "o->positionZoomView[3]");
    }
    // option is a list of plain strings, so it holds two entries, and each is read behind its own
    // count guard. The strings carry the stringList prefix, naming the list type and not the
    // owner.
    if (const auto* o = c.Get<mg::DisplayOptionSrcItem>("DisplayOptionSrcItem", SOAP_TYPE_XavoVorunManagementService_DisplayOptionSrcItem)) {
        c.Eq(o->id.server, 5000000049ull, "o->id.server");
        c.Eq(o->id.device, 5000000050ull, "o->id.device");
        // With two entries the guards differ: item[0] needs a size above 0 and item[1] a size
        // above 1, so a list of one still has its first entry compared.
        c.Size(o->option.item.size(), 2, "o->option.item");
        if (o->option.item.size() > 0) c.Eq(o->option.item[0], "stringList.item.51", "o->option.item[0]");
        if (o->option.item.size() > 1) c.Eq(o->option.item[1], "stringList.item.52", "o->option.item[1]");
    }
    // DisplayOptionSrcList elements are values, reached with a dot. The option list inside a
    // listed element still holds its two strings, 55 and 56, because the empty rule covers lists
    // of structures only.
    if (const auto* o = c.Get<mg::DisplayOptionSrcList>("DisplayOptionSrcList", SOAP_TYPE_XavoVorunManagementService_DisplayOptionSrcList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id.server, 5000000053ull, "o->item[0].id.server");
        c.Eq(o->item[0].id.device, 5000000054ull, "o->item[0].id.device");
        c.Size(o->item[0].option.item.size(), 2, "o->item[0].option.item");
        if (o->item[0].option.item.size() > 0) c.Eq(o->item[0].option.item[0], "stringList.item.55", "o->item[0].option.item[0]");
        if (o->item[0].option.item.size() > 1) c.Eq(o->item[0].option.item[1], "stringList.item.56", "o->item[0].option.item[1]");
        }
    }
    // MetadataNodeViewItem repeats the single-stream view members, serials 57 to 89, and adds
    // nodeId and a displayOptionSrcList whose one element holds two option strings at 94 and 95.
    if (const auto* o = c.Get<mg::MetadataNodeViewItem>("MetadataNodeViewItem", SOAP_TYPE_XavoVorunManagementService_MetadataNodeViewItem)) {
        c.Eq(o->row, -100057, "o->row");
        c.Eq(o->col, -100058, "o->col");
        c.Eq(o->rowSpan, -100059, "o->rowSpan");
        c.Eq(o->colSpan, -100060, "o->colSpan");
        c.Eq(o->orderNumber, -100061, "o->orderNumber");
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        // The XML member occupies slot 66 but its text ends in .65; digitalPTZ.p follows at 67.25.
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.65", "o->customParameterXMLString");
        c.Eq(o->digitalPTZ.p, 67.25, "o->digitalPTZ.p");
        c.Eq(o->digitalPTZ.t, 68.25, "o->digitalPTZ.t");
        c.Eq(o->digitalPTZ.z, 69.25, "o->digitalPTZ.z");
        c.Eq(o->src.id.server, 5000000070ull, "o->src.id.server");
        c.Eq(o->src.id.device, 5000000071ull, "o->src.id.device");
        c.Eq(o->src.profileId, -100072, "o->src.profileId");
        c.Eq(o->src.isAutoOutputProfile, true, "o->src.isAutoOutputProfile");
        c.Eq(o->fixedRatio, true, "o->fixedRatio");
        c.Eq(o->viewType, 3000000075u, "o->viewType");
        c.Eq(o->cameraPosition, 3000000076u, "o->cameraPosition");
        c.Eq(o->currentQuadCellIndex, 3000000077u, "o->currentQuadCellIndex");
        c.Eq(o->positionPanView[0], 78.5f, "o->positionPanView[0]");
        c.Eq(o->positionPanView[1], 79.5f, "o->positionPanView[1]");
        c.Eq(o->positionPanView[2], 80.5f, "o->positionPanView[2]");
        c.Eq(o->positionPanView[3], 81.5f, "o->positionPanView[3]");
        c.Eq(o->positionTiltView[0], 82.5f, "o->positionTiltView[0]");
        c.Eq(o->positionTiltView[1], 83.5f, "o->positionTiltView[1]");
        c.Eq(o->positionTiltView[2], 84.5f, "o->positionTiltView[2]");
        c.Eq(o->positionTiltView[3], 85.5f, "o->positionTiltView[3]");
        c.Eq(o->positionZoomView[0], 86.5f, "o->positionZoomView[0]");
        c.Eq(o->positionZoomView[1], 87.5f, "o->positionZoomView[1]");
        c.Eq(o->positionZoomView[2], 88.5f, "o->positionZoomView[2]");
        c.Eq(o->positionZoomView[3], 89.5f, "o->positionZoomView[3]");
        // nodeId is a server/device pair of 64-bit ids, 90 and 91, checked directly after the last
        // positionZoomView entry at 89.5.
        c.Eq(o->nodeId.server, 5000000090ull, "o->nodeId.server");
        c.Eq(o->nodeId.device, 5000000091ull, "o->nodeId.device");
        // The display option list is a structure list and gets one element; its option strings are
        // a plain list and get two, even at this second level of nesting.
        c.Size(o->displayOptionSrcList.item.size(), 1, "o->displayOptionSrcList.item");
        if (o->displayOptionSrcList.item.size() > 0) {
        c.Eq(o->displayOptionSrcList.item[0].id.server, 5000000092ull, "o->displayOptionSrcList.item[0].id.server");
        c.Eq(o->displayOptionSrcList.item[0].id.device, 5000000093ull, "o->displayOptionSrcList.item[0].id.device");
        c.Size(o->displayOptionSrcList.item[0].option.item.size(), 2, "o->displayOptionSrcList.item[0].option.item");
        if (o->displayOptionSrcList.item[0].option.item.size() > 0) c.Eq(o->displayOptionSrcList.item[0].option.item[0], "stringList.item.94", "o->displayOptionSrcList.item[0].option.item[0]");
        if (o->displayOptionSrcList.item[0].option.item.size() > 1) c.Eq(o->displayOptionSrcList.item[0].option.item[1], "stringList.item.95", "o->displayOptionSrcList.item[0].option.item[1]");
        }
    }
    // CarouselStreamSrcList holds carousel stream sources as values: id at 96 and 97, profileId
    // -100098, flag at 99 and displayDuration -100100.
    if (const auto* o = c.Get<mg::CarouselStreamSrcList>("CarouselStreamSrcList", SOAP_TYPE_XavoVorunManagementService_CarouselStreamSrcList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id.server, 5000000096ull, "o->item[0].id.server");
        c.Eq(o->item[0].id.device, 5000000097ull, "o->item[0].id.device");
        c.Eq(o->item[0].profileId, -100098, "o->item[0].profileId");
        c.Eq(o->item[0].isAutoOutputProfile, true, "o->item[0].isAutoOutputProfile");
        c.Eq(o->item[0].displayDuration, -100100, "o->item[0].displayDuration");
        }
    }
    // CarouselViewItem has the ViewItem leaves and digitalPTZ but no src and no float arrays; it
    // adds displayDuration (int), carouselId (64-bit, 115) and a fixedRatio flag at 116, which is
    // why the next block starts at 117.
    if (const auto* o = c.Get<mg::CarouselViewItem>("CarouselViewItem", SOAP_TYPE_XavoVorunManagementService_CarouselViewItem)) {
        c.Eq(o->row, -100101, "o->row");
        c.Eq(o->col, -100102, "o->col");
        c.Eq(o->rowSpan, -100103, "o->rowSpan");
        c.Eq(o->colSpan, -100104, "o->colSpan");
        c.Eq(o->orderNumber, -100105, "o->orderNumber");
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.109", "o->customParameterXMLString");
        c.Eq(o->digitalPTZ.p, 111.25, "o->digitalPTZ.p");
        c.Eq(o->digitalPTZ.t, 112.25, "o->digitalPTZ.t");
        c.Eq(o->digitalPTZ.z, 113.25, "o->digitalPTZ.z");
        c.Eq(o->displayDuration, -100114, "o->displayDuration");
        c.Eq(o->carouselId, 5000000115ull, "o->carouselId");
        c.Eq(o->fixedRatio, true, "o->fixedRatio");
    }
    // TransformedStreamSrcList holds value elements. The float arrays inside the listed element
    // are still filled, 121.5 to 145.5, since they are read by fixed index rather than counted
    // like lists.
    if (const auto* o = c.Get<mg::TransformedStreamSrcList>("TransformedStreamSrcList", SOAP_TYPE_XavoVorunManagementService_TransformedStreamSrcList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id.server, 5000000117ull, "o->item[0].id.server");
        c.Eq(o->item[0].id.device, 5000000118ull, "o->item[0].id.device");
        c.Eq(o->item[0].profileId, -100119, "o->item[0].profileId");
        c.Eq(o->item[0].isAutoOutputProfile, true, "o->item[0].isAutoOutputProfile");
        c.Eq(o->item[0].transMatrix[0], 121.5f, "o->item[0].transMatrix[0]");
        c.Eq(o->item[0].transMatrix[1], 122.5f, "o->item[0].transMatrix[1]");
        c.Eq(o->item[0].transMatrix[2], 123.5f, "o->item[0].transMatrix[2]");
        c.Eq(o->item[0].transMatrix[3], 124.5f, "o->item[0].transMatrix[3]");
        c.Eq(o->item[0].transMatrix[4], 125.5f, "o->item[0].transMatrix[4]");
        c.Eq(o->item[0].transMatrix[5], 126.5f, "o->item[0].transMatrix[5]");
        c.Eq(o->item[0].transMatrix[6], 127.5f, "o->item[0].transMatrix[6]");
        c.Eq(o->item[0].transMatrix[7], 128.5f, "o->item[0].transMatrix[7]");
        c.Eq(o->item[0].transMatrix[8], 129.5f, "o->item[0].transMatrix[8]");
        c.Eq(o->item[0].transMatrix[9], 130.5f, "o->item[0].transMatrix[9]");
        c.Eq(o->item[0].transMatrix[10], 131.5f, "o->item[0].transMatrix[10]");
        c.Eq(o->item[0].transMatrix[11], 132.5f, "o->item[0].transMatrix[11]");
        c.Eq(o->item[0].transMatrix[12], 133.5f, "o->item[0].transMatrix[12]");
        c.Eq(o->item[0].transMatrix[13], 134.5f, "o->item[0].transMatrix[13]");
        c.Eq(o->item[0].transMatrix[14], 135.5f, "o->item[0].transMatrix[14]");
        c.Eq(o->item[0].transMatrix[15], 136.5f, "o->item[0].transMatrix[15]");
        c.Eq(o->item[0].homoMatrix[0], 137.5f, "o->item[0].homoMatrix[0]");
        c.Eq(o->item[0].homoMatrix[1], 138.5f, "o->item[0].homoMatrix[1]");
        c.Eq(o->item[0].homoMatrix[2], 139.5f, "o->item[0].homoMatrix[2]");
        c.Eq(o->item[0].homoMatrix[3], 140.5f, "o->item[0].homoMatrix[3]");
        c.Eq(o->item[0].homoMatrix[4], 141.5f, "o->item[0].homoMatrix[4]");
        c.Eq(o->item[0].homoMatrix[5], 142.5f, "o->item[0].homoMatrix[5]");
        c.Eq(o->item[0].homoMatrix[6], 143.5f, "o->item[0].homoMatrix[6]");
        c.Eq(o->item[0].homoMatrix[7], 144.5f, "o->item[0].homoMatrix[7]");
        c.Eq(o->item[0].homoMatrix[8], 145.5f, "o->item[0].homoMatrix[8]");
        }
    }
    // PanoViewItem follows the ViewItem leaves and digitalPTZ with two doubles, dEyeRotateH at
    // 159.25 and dEyeRotateV at 160.25, and a 64-bit panoramaId at 161.
    if (const auto* o = c.Get<mg::PanoViewItem>("PanoViewItem", SOAP_TYPE_XavoVorunManagementService_PanoViewItem)) {
        c.Eq(o->row, -100146, "o->row");
        c.Eq(o->col, -100147, "o->col");
        c.Eq(o->rowSpan, -100148, "o->rowSpan");
        c.Eq(o->colSpan, -100149, "o->colSpan");
        c.Eq(o->orderNumber, -100150, "o->orderNumber");
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.154", "o->customParameterXMLString");
        c.Eq(o->digitalPTZ.p, 156.25, "o->digitalPTZ.p");
        c.Eq(o->digitalPTZ.t, 157.25, "o->digitalPTZ.t");
        c.Eq(o->digitalPTZ.z, 158.25, "o->digitalPTZ.z");
        c.Eq(o->dEyeRotateH, 159.25, "o->dEyeRotateH");
        c.Eq(o->dEyeRotateV, 160.25, "o->dEyeRotateV");
        c.Eq(o->panoramaId, 5000000161ull, "o->panoramaId");
    }
    // EMapViewItem has no digitalPTZ. After the XML member at slot 171, zoomRatio, centerX and
    // centerY are doubles at 172.25 to 174.25 and eMapIndicatorId is 64-bit at 175.
    if (const auto* o = c.Get<mg::EMapViewItem>("EMapViewItem", SOAP_TYPE_XavoVorunManagementService_EMapViewItem)) {
        c.Eq(o->row, -100162, "o->row");
        c.Eq(o->col, -100163, "o->col");
        c.Eq(o->rowSpan, -100164, "o->rowSpan");
        c.Eq(o->colSpan, -100165, "o->colSpan");
        c.Eq(o->orderNumber, -100166, "o->orderNumber");
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.170", "o->customParameterXMLString");
        c.Eq(o->zoomRatio, 172.25, "o->zoomRatio");
        c.Eq(o->centerX, 173.25, "o->centerX");
        c.Eq(o->centerY, 174.25, "o->centerY");
        c.Eq(o->eMapIndicatorId, 5000000175ull, "o->eMapIndicatorId");
    }
    // IOViewItem adds only ioDeviceId, a server/device pair at 186 and 187; the XML member sits at
    // slot 185 and shows .184.
    if (const auto* o = c.Get<mg::IOViewItem>("IOViewItem", SOAP_TYPE_XavoVorunManagementService_IOViewItem)) {
        c.Eq(o->row, -100176, "o->row");
        c.Eq(o->col, -100177, "o->col");
        c.Eq(o->rowSpan, -100178, "o->rowSpan");
        c.Eq(o->colSpan, -100179, "o->colSpan");
        c.Eq(o->orderNumber, -100180, "o->orderNumber");
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.184", "o->customParameterXMLString");
        c.Eq(o->ioDeviceId.server, 5000000186ull, "o->ioDeviceId.server");
        c.Eq(o->ioDeviceId.device, 5000000187ull, "o->ioDeviceId.device");
    }
    // CustomViewItem ends with itemType, a plain string checked with Eq at .198, and
    // parameterXMLString, a second Literal member whose text also ends in .198 though it takes
    // slot 199; ViewItemList begins at 200.
    if (const auto* o = c.Get<mg::CustomViewItem>("CustomViewItem", SOAP_TYPE_XavoVorunManagementService_CustomViewItem)) {
        c.Eq(o->row, -100188, "o->row");
        c.Eq(o->col, -100189, "o->col");
        c.Eq(o->rowSpan, -100190, "o->rowSpan");
        c.Eq(o->colSpan, -100191, "o->colSpan");
        c.Eq(o->orderNumber, -100192, "o->orderNumber");
        c.Eq(o->isNotVisible, true, "o->isNotVisible");
        c.Eq(o->isVideoPopupable, true, "o->isVideoPopupable");
        c.Eq(o->isVideoPopuping, true, "o->isVideoPopuping");
        c.Eq(o->isVideoPopupToSingle, true, "o->isVideoPopupToSingle");
        c.Literal(o->customParameterXMLString, "ViewItem.customParameterXMLString.196", "o->customParameterXMLString");
        // itemType is compared with Eq, not Literal, even though its neighbour parameterXMLString
        // is XML text; only the XML-carrying members use Literal.
        c.Eq(o->itemType, "CustomViewItem.itemType.198", "o->itemType");
        c.Literal(o->parameterXMLString, "CustomViewItem.parameterXMLString.198", "o->parameterXMLString");
    }
    // ViewItemList holds pointers and is checked only through the ViewItem leaves, 200 to 209,
    // which are the members reachable through the element pointer here.
    if (const auto* o = c.Get<mg::ViewItemList>("ViewItemList", SOAP_TYPE_XavoVorunManagementService_ViewItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->row, -100200, "o->item[0]->row");
        c.Eq(o->item[0]->col, -100201, "o->item[0]->col");
        c.Eq(o->item[0]->rowSpan, -100202, "o->item[0]->rowSpan");
        c.Eq(o->item[0]->colSpan, -100203, "o->item[0]->colSpan");
        c.Eq(o->item[0]->orderNumber, -100204, "o->item[0]->orderNumber");
        c.Eq(o->item[0]->isNotVisible, true, "o->item[0]->isNotVisible");
        c.Eq(o->item[0]->isVideoPopupable, true, "o->item[0]->isVideoPopupable");
        c.Eq(o->item[0]->isVideoPopuping, true, "o->item[0]->isVideoPopuping");
        c.Eq(o->item[0]->isVideoPopupToSingle, true, "o->item[0]->isVideoPopupToSingle");
        c.Literal(o->item[0]->customParameterXMLString, "ViewItem.customParameterXMLString.208", "o->item[0]->customParameterXMLString");
        }
    }
    // View holds an unsigned index (210), a 64-bit viewId (211), a name, a selected flag at 213
    // and a viewItemList whose one pointer element is checked through the ViewItem leaves at 214
    // to 223.
    if (const auto* o = c.Get<mg::View>("View", SOAP_TYPE_XavoVorunManagementService_View)) {
        c.Eq(o->index, 3000000210u, "o->index");
        c.Eq(o->viewId, 5000000211ull, "o->viewId");
        c.Eq(o->name, "View.name.212", "o->name");
        c.Eq(o->selected, true, "o->selected");
        c.Size(o->viewItemList.item.size(), 1, "o->viewItemList.item");
        if (o->viewItemList.item.size() > 0) {
        c.Eq(o->viewItemList.item[0]->row, -100214, "o->viewItemList.item[0]->row");
        c.Eq(o->viewItemList.item[0]->col, -100215, "o->viewItemList.item[0]->col");
        c.Eq(o->viewItemList.item[0]->rowSpan, -100216, "o->viewItemList.item[0]->rowSpan");
        c.Eq(o->viewItemList.item[0]->colSpan, -100217, "o->viewItemList.item[0]->colSpan");
        c.Eq(o->viewItemList.item[0]->orderNumber, -100218, "o->viewItemList.item[0]->orderNumber");
        c.Eq(o->viewItemList.item[0]->isNotVisible, true, "o->viewItemList.item[0]->isNotVisible");
        c.Eq(o->viewItemList.item[0]->isVideoPopupable, true, "o->viewItemList.item[0]->isVideoPopupable");
        c.Eq(o->viewItemList.item[0]->isVideoPopuping, true, "o->viewItemList.item[0]->isVideoPopuping");
        c.Eq(o->viewItemList.item[0]->isVideoPopupToSingle, true, "o->viewItemList.item[0]->isVideoPopupToSingle");
        c.Literal(o->viewItemList.item[0]->customParameterXMLString, "ViewItem.customParameterXMLString.222", "o->viewItemList.item[0]->customParameterXMLString");
        }
    }
    // ViewList holds pointers to View; the listed View's viewItemList is empty, so its leaves stop
    // at the selected flag, 227, and the next block starts at 228.
    if (const auto* o = c.Get<mg::ViewList>("ViewList", SOAP_TYPE_XavoVorunManagementService_ViewList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->index, 3000000224u, "o->item[0]->index");
        c.Eq(o->item[0]->viewId, 5000000225ull, "o->item[0]->viewId");
        c.Eq(o->item[0]->name, "View.name.226", "o->item[0]->name");
        c.Eq(o->item[0]->selected, true, "o->item[0]->selected");
        c.Size(o->item[0]->viewItemList.item.size(), 0, "o->item[0]->viewItemList.item");
        }
    }
    // ViewLayoutItemList holds value elements of five int geometry members, -100228 to -100232.
    if (const auto* o = c.Get<mg::ViewLayoutItemList>("ViewLayoutItemList", SOAP_TYPE_XavoVorunManagementService_ViewLayoutItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].row, -100228, "o->item[0].row");
        c.Eq(o->item[0].col, -100229, "o->item[0].col");
        c.Eq(o->item[0].rowSpan, -100230, "o->item[0].rowSpan");
        c.Eq(o->item[0].colSpan, -100231, "o->item[0].colSpan");
        c.Eq(o->item[0].orderNumber, -100232, "o->item[0].orderNumber");
        }
    }
    // ViewLayout's id is unsigned 32-bit (3000000233), not 64-bit like the entity ids, so it is
    // compared with the 3000000000 base; its layout items are values reached with a dot, 237 to
    // 241.
    if (const auto* o = c.Get<mg::ViewLayout>("ViewLayout", SOAP_TYPE_XavoVorunManagementService_ViewLayout)) {
        c.Eq(o->id, 3000000233u, "o->id");
        c.Eq(o->name, "ViewLayout.name.234", "o->name");
        c.Eq(o->info, "ViewLayout.info.235", "o->info");
        c.Eq(o->uiOrder, 3000000236u, "o->uiOrder");
        c.Size(o->viewLayoutItemList.item.size(), 1, "o->viewLayoutItemList.item");
        if (o->viewLayoutItemList.item.size() > 0) {
        c.Eq(o->viewLayoutItemList.item[0].row, -100237, "o->viewLayoutItemList.item[0].row");
        c.Eq(o->viewLayoutItemList.item[0].col, -100238, "o->viewLayoutItemList.item[0].col");
        c.Eq(o->viewLayoutItemList.item[0].rowSpan, -100239, "o->viewLayoutItemList.item[0].rowSpan");
        c.Eq(o->viewLayoutItemList.item[0].colSpan, -100240, "o->viewLayoutItemList.item[0].colSpan");
        c.Eq(o->viewLayoutItemList.item[0].orderNumber, -100241, "o->viewLayoutItemList.item[0].orderNumber");
        }
    }
    // ViewLayoutList holds pointers to ViewLayout; the listed layout's item list is empty and its
    // scalars run 242 to 245.
    if (const auto* o = c.Get<mg::ViewLayoutList>("ViewLayoutList", SOAP_TYPE_XavoVorunManagementService_ViewLayoutList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 3000000242u, "o->item[0]->id");
        c.Eq(o->item[0]->name, "ViewLayout.name.243", "o->item[0]->name");
        c.Eq(o->item[0]->info, "ViewLayout.info.244", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000245u, "o->item[0]->uiOrder");
        c.Size(o->item[0]->viewLayoutItemList.item.size(), 0, "o->item[0]->viewLayoutItemList.item");
        }
    }
    // ViewCarousel's referenceViewIDList is a plain list of 64-bit view ids with two entries, 250
    // and 251, and displayDuration is a signed int at -100249.
    if (const auto* o = c.Get<mg::ViewCarousel>("ViewCarousel", SOAP_TYPE_XavoVorunManagementService_ViewCarousel)) {
        c.Eq(o->index, 3000000246u, "o->index");
        c.Eq(o->viewCarouselId, 5000000247ull, "o->viewCarouselId");
        c.Eq(o->name, "ViewCarousel.name.248", "o->name");
        c.Eq(o->displayDuration, -100249, "o->displayDuration");
        c.Size(o->referenceViewIDList.id.size(), 2, "o->referenceViewIDList.id");
        if (o->referenceViewIDList.id.size() > 0) c.Eq(o->referenceViewIDList.id[0], 5000000250ull, "o->referenceViewIDList.id[0]");
        if (o->referenceViewIDList.id.size() > 1) c.Eq(o->referenceViewIDList.id[1], 5000000251ull, "o->referenceViewIDList.id[1]");
    }
    // EditLayoutItem repeats the ViewLayout members, whose strings keep the ViewLayout prefix,
    // with one layout item at 256 to 260, and then three members compared against plain small
    // integers.
    if (const auto* o = c.Get<mg::EditLayoutItem>("EditLayoutItem", SOAP_TYPE_XavoVorunManagementService_EditLayoutItem)) {
        c.Eq(o->id, 3000000252u, "o->id");
        c.Eq(o->name, "ViewLayout.name.253", "o->name");
        c.Eq(o->info, "ViewLayout.info.254", "o->info");
        c.Eq(o->uiOrder, 3000000255u, "o->uiOrder");
        c.Size(o->viewLayoutItemList.item.size(), 1, "o->viewLayoutItemList.item");
        if (o->viewLayoutItemList.item.size() > 0) {
        c.Eq(o->viewLayoutItemList.item[0].row, -100256, "o->viewLayoutItemList.item[0].row");
        c.Eq(o->viewLayoutItemList.item[0].col, -100257, "o->viewLayoutItemList.item[0].col");
        c.Eq(o->viewLayoutItemList.item[0].rowSpan, -100258, "o->viewLayoutItemList.item[0].rowSpan");
        c.Eq(o->viewLayoutItemList.item[0].colSpan, -100259, "o->viewLayoutItemList.item[0].colSpan");
        c.Eq(o->viewLayoutItemList.item[0].orderNumber, -100260, "o->viewLayoutItemList.item[0].orderNumber");
        }
        // monitorRatio, initialColumns and initialRows use serials 261 to 263 but are compared
        // against 133, 134 and 135, values outside the wide offsets used for the other numeric
        // leaves.
        c.Eq(o->monitorRatio, 133, "o->monitorRatio");
        c.Eq(o->initialColumns, 134, "o->initialColumns");
        c.Eq(o->initialRows, 135, "o->initialRows");
    }
    // EditLayoutList holds pointers; the listed element's layout item list is empty and its three
    // trailing members are compared against 140, 141 and 142.
    if (const auto* o = c.Get<mg::EditLayoutList>("EditLayoutList", SOAP_TYPE_XavoVorunManagementService_EditLayoutList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 3000000264u, "o->item[0]->id");
        c.Eq(o->item[0]->name, "ViewLayout.name.265", "o->item[0]->name");
        c.Eq(o->item[0]->info, "ViewLayout.info.266", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000267u, "o->item[0]->uiOrder");
        c.Size(o->item[0]->viewLayoutItemList.item.size(), 0, "o->item[0]->viewLayoutItemList.item");
        c.Eq(o->item[0]->monitorRatio, 140, "o->item[0]->monitorRatio");
        c.Eq(o->item[0]->initialColumns, 141, "o->item[0]->initialColumns");
        c.Eq(o->item[0]->initialRows, 142, "o->item[0]->initialRows");
        }
    }
    // ViewCarouselList holds pointers. The listed carousel's reference id list is a plain list, so
    // it keeps both entries, 275 and 276.
    if (const auto* o = c.Get<mg::ViewCarouselList>("ViewCarouselList", SOAP_TYPE_XavoVorunManagementService_ViewCarouselList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->index, 3000000271u, "o->item[0]->index");
        c.Eq(o->item[0]->viewCarouselId, 5000000272ull, "o->item[0]->viewCarouselId");
        c.Eq(o->item[0]->name, "ViewCarousel.name.273", "o->item[0]->name");
        c.Eq(o->item[0]->displayDuration, -100274, "o->item[0]->displayDuration");
        c.Size(o->item[0]->referenceViewIDList.id.size(), 2, "o->item[0]->referenceViewIDList.id");
        if (o->item[0]->referenceViewIDList.id.size() > 0) c.Eq(o->item[0]->referenceViewIDList.id[0], 5000000275ull, "o->item[0]->referenceViewIDList.id[0]");
        if (o->item[0]->referenceViewIDList.id.size() > 1) c.Eq(o->item[0]->referenceViewIDList.id[1], 5000000276ull, "o->item[0]->referenceViewIDList.id[1]");
        }
    }
    // ViewFolder nests itself: viewFolderList holds ViewFolder pointers, and the child folder's
    // three lists are expected empty, which is where the nesting stops. viewList and
    // viewCarouselList each hold one filled element.
    if (const auto* o = c.Get<mg::ViewFolder>("ViewFolder", SOAP_TYPE_XavoVorunManagementService_ViewFolder)) {
        c.Eq(o->index, 3000000277u, "o->index");
        c.Eq(o->name, "ViewFolder.name.278", "o->name");
        c.Eq(o->expanded, true, "o->expanded");
        c.Size(o->viewFolderList.item.size(), 1, "o->viewFolderList.item");
        if (o->viewFolderList.item.size() > 0) {
        // The child folder takes serials 280 to 282, index, name and expanded flag, and consumes
        // nothing for its three empty lists.
        c.Eq(o->viewFolderList.item[0]->index, 3000000280u, "o->viewFolderList.item[0]->index");
        c.Eq(o->viewFolderList.item[0]->name, "ViewFolder.name.281", "o->viewFolderList.item[0]->name");
        c.Eq(o->viewFolderList.item[0]->expanded, true, "o->viewFolderList.item[0]->expanded");
        c.Size(o->viewFolderList.item[0]->viewFolderList.item.size(), 0, "o->viewFolderList.item[0]->viewFolderList.item");
        c.Size(o->viewFolderList.item[0]->viewList.item.size(), 0, "o->viewFolderList.item[0]->viewList.item");
        c.Size(o->viewFolderList.item[0]->viewCarouselList.item.size(), 0, "o->viewFolderList.item[0]->viewCarouselList.item");
        }
        // viewList holds View pointers; its one view takes 283 to 286 and its own viewItemList is
        // empty because it sits inside a list.
        c.Size(o->viewList.item.size(), 1, "o->viewList.item");
        if (o->viewList.item.size() > 0) {
        c.Eq(o->viewList.item[0]->index, 3000000283u, "o->viewList.item[0]->index");
        c.Eq(o->viewList.item[0]->viewId, 5000000284ull, "o->viewList.item[0]->viewId");
        c.Eq(o->viewList.item[0]->name, "View.name.285", "o->viewList.item[0]->name");
        c.Eq(o->viewList.item[0]->selected, true, "o->viewList.item[0]->selected");
        c.Size(o->viewList.item[0]->viewItemList.item.size(), 0, "o->viewList.item[0]->viewItemList.item");
        }
        // viewCarouselList holds ViewCarousel pointers; the reference id list inside keeps its two
        // plain entries at 291 and 292.
        c.Size(o->viewCarouselList.item.size(), 1, "o->viewCarouselList.item");
        if (o->viewCarouselList.item.size() > 0) {
        c.Eq(o->viewCarouselList.item[0]->index, 3000000287u, "o->viewCarouselList.item[0]->index");
        c.Eq(o->viewCarouselList.item[0]->viewCarouselId, 5000000288ull, "o->viewCarouselList.item[0]->viewCarouselId");
        c.Eq(o->viewCarouselList.item[0]->name, "ViewCarousel.name.289", "o->viewCarouselList.item[0]->name");
        c.Eq(o->viewCarouselList.item[0]->displayDuration, -100290, "o->viewCarouselList.item[0]->displayDuration");
        c.Size(o->viewCarouselList.item[0]->referenceViewIDList.id.size(), 2, "o->viewCarouselList.item[0]->referenceViewIDList.id");
        if (o->viewCarouselList.item[0]->referenceViewIDList.id.size() > 0) c.Eq(o->viewCarouselList.item[0]->referenceViewIDList.id[0], 5000000291ull, "o->viewCarouselList.item[0]->referenceViewIDList.id[0]");
        if (o->viewCarouselList.item[0]->referenceViewIDList.id.size() > 1) c.Eq(o->viewCarouselList.item[0]->referenceViewIDList.id[1], 5000000292ull, "o->viewCarouselList.item[0]->referenceViewIDList.id[1]");
        }
    }
    // ViewFolderList holds pointers; the listed folder's three inner lists are all empty and its
    // own leaves are 293 to 295.
    if (const auto* o = c.Get<mg::ViewFolderList>("ViewFolderList", SOAP_TYPE_XavoVorunManagementService_ViewFolderList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->index, 3000000293u, "o->item[0]->index");
        c.Eq(o->item[0]->name, "ViewFolder.name.294", "o->item[0]->name");
        c.Eq(o->item[0]->expanded, true, "o->item[0]->expanded");
        c.Size(o->item[0]->viewFolderList.item.size(), 0, "o->item[0]->viewFolderList.item");
        c.Size(o->item[0]->viewList.item.size(), 0, "o->item[0]->viewList.item");
        c.Size(o->item[0]->viewCarouselList.item.size(), 0, "o->item[0]->viewCarouselList.item");
        }
    }
    // MatrixItem places an unsigned monitorIndex (297) between two 64-bit ids, matrixId (296) and
    // viewId (298), so width errors on either side show up separately.
    if (const auto* o = c.Get<mg::MatrixItem>("MatrixItem", SOAP_TYPE_XavoVorunManagementService_MatrixItem)) {
        c.Eq(o->matrixId, 5000000296ull, "o->matrixId");
        c.Eq(o->monitorIndex, 3000000297u, "o->monitorIndex");
        c.Eq(o->viewId, 5000000298ull, "o->viewId");
    }
    // MatrixItemList holds pointers to MatrixItem; its one element is 299 to 301.
    if (const auto* o = c.Get<mg::MatrixItemList>("MatrixItemList", SOAP_TYPE_XavoVorunManagementService_MatrixItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->matrixId, 5000000299ull, "o->item[0]->matrixId");
        c.Eq(o->item[0]->monitorIndex, 3000000300u, "o->item[0]->monitorIndex");
        c.Eq(o->item[0]->viewId, 5000000301ull, "o->item[0]->viewId");
        }
    }
    // ViewProfile mirrors View: index 302, a 64-bit viewProfileId 303, name 304, a selected flag
    // at 305, and a matrixItemList of pointers whose one element is 306 to 308.
    if (const auto* o = c.Get<mg::ViewProfile>("ViewProfile", SOAP_TYPE_XavoVorunManagementService_ViewProfile)) {
        c.Eq(o->index, 3000000302u, "o->index");
        c.Eq(o->viewProfileId, 5000000303ull, "o->viewProfileId");
        c.Eq(o->name, "ViewProfile.name.304", "o->name");
        c.Eq(o->selected, true, "o->selected");
        c.Size(o->matrixItemList.item.size(), 1, "o->matrixItemList.item");
        if (o->matrixItemList.item.size() > 0) {
        c.Eq(o->matrixItemList.item[0]->matrixId, 5000000306ull, "o->matrixItemList.item[0]->matrixId");
        c.Eq(o->matrixItemList.item[0]->monitorIndex, 3000000307u, "o->matrixItemList.item[0]->monitorIndex");
        c.Eq(o->matrixItemList.item[0]->viewId, 5000000308ull, "o->matrixItemList.item[0]->viewId");
        }
    }
    // ViewProfileList holds pointers to ViewProfile; the listed profile's matrixItemList is empty.
    if (const auto* o = c.Get<mg::ViewProfileList>("ViewProfileList", SOAP_TYPE_XavoVorunManagementService_ViewProfileList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->index, 3000000309u, "o->item[0]->index");
        c.Eq(o->item[0]->viewProfileId, 5000000310ull, "o->item[0]->viewProfileId");
        c.Eq(o->item[0]->name, "ViewProfile.name.311", "o->item[0]->name");
        c.Eq(o->item[0]->selected, true, "o->item[0]->selected");
        c.Size(o->item[0]->matrixItemList.item.size(), 0, "o->item[0]->matrixItemList.item");
        }
    }
    // ViewProfileFolder nests its own type like ViewFolder does: the child folder takes 316 to 318
    // with both of its lists empty, and viewProfileList holds one profile at 319 to 322.
    if (const auto* o = c.Get<mg::ViewProfileFolder>("ViewProfileFolder", SOAP_TYPE_XavoVorunManagementService_ViewProfileFolder)) {
        c.Eq(o->index, 3000000313u, "o->index");
        c.Eq(o->name, "ViewProfileFolder.name.314", "o->name");
        c.Eq(o->expanded, true, "o->expanded");
        c.Size(o->viewProfileFolderList.item.size(), 1, "o->viewProfileFolderList.item");
        if (o->viewProfileFolderList.item.size() > 0) {
        c.Eq(o->viewProfileFolderList.item[0]->index, 3000000316u, "o->viewProfileFolderList.item[0]->index");
        c.Eq(o->viewProfileFolderList.item[0]->name, "ViewProfileFolder.name.317", "o->viewProfileFolderList.item[0]->name");
        c.Eq(o->viewProfileFolderList.item[0]->expanded, true, "o->viewProfileFolderList.item[0]->expanded");
        c.Size(o->viewProfileFolderList.item[0]->viewProfileFolderList.item.size(), 0, "o->viewProfileFolderList.item[0]->viewProfileFolderList.item");
        c.Size(o->viewProfileFolderList.item[0]->viewProfileList.item.size(), 0, "o->viewProfileFolderList.item[0]->viewProfileList.item");
        }
        c.Size(o->viewProfileList.item.size(), 1, "o->viewProfileList.item");
        if (o->viewProfileList.item.size() > 0) {
        c.Eq(o->viewProfileList.item[0]->index, 3000000319u, "o->viewProfileList.item[0]->index");
        c.Eq(o->viewProfileList.item[0]->viewProfileId, 5000000320ull, "o->viewProfileList.item[0]->viewProfileId");
        c.Eq(o->viewProfileList.item[0]->name, "ViewProfile.name.321", "o->viewProfileList.item[0]->name");
        c.Eq(o->viewProfileList.item[0]->selected, true, "o->viewProfileList.item[0]->selected");
        c.Size(o->viewProfileList.item[0]->matrixItemList.item.size(), 0, "o->viewProfileList.item[0]->matrixItemList.item");
        }
    }
    // ViewProfileFolderList holds pointers; the listed folder's two inner lists are empty, and its
    // leaves, 323 to 325, are the last serials of this function.
    if (const auto* o = c.Get<mg::ViewProfileFolderList>("ViewProfileFolderList", SOAP_TYPE_XavoVorunManagementService_ViewProfileFolderList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->index, 3000000323u, "o->item[0]->index");
        c.Eq(o->item[0]->name, "ViewProfileFolder.name.324", "o->item[0]->name");
        c.Eq(o->item[0]->expanded, true, "o->item[0]->expanded");
        c.Size(o->item[0]->viewProfileFolderList.item.size(), 0, "o->item[0]->viewProfileFolderList.item");
        c.Size(o->item[0]->viewProfileList.item.size(), 0, "o->item[0]->viewProfileList.item");
        }
    }
}

// Checks the time list, config-sync, failover, migration and action-parameter types. Serials
// restart at 1 with TimeListItem and end at 116 with ActionItemList.
void CheckSchemaActions(SchemaChecker& c)
{
    // TimeListItem uses two widths: type is unsigned 32-bit (3000000001) and time is 64-bit
    // (5000000002).
    if (const auto* o = c.Get<mg::TimeListItem>("TimeListItem", SOAP_TYPE_XavoVorunManagementService_TimeListItem)) {
        c.Eq(o->type, 3000000001u, "o->type");
        c.Eq(o->time, 5000000002ull, "o->time");
    }
    // TimeList holds TimeListItem values; its one element is 3 and 4.
    if (const auto* o = c.Get<mg::TimeList>("TimeList", SOAP_TYPE_XavoVorunManagementService_TimeList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].type, 3000000003u, "o->item[0].type");
        c.Eq(o->item[0].time, 5000000004ull, "o->item[0].time");
        }
    }
    // ConfigSyncTimeItem holds serverType (5), a 64-bit serverId (6) and an embedded timeList with
    // one element at 7 and 8.
    if (const auto* o = c.Get<mg::ConfigSyncTimeItem>("ConfigSyncTimeItem", SOAP_TYPE_XavoVorunManagementService_ConfigSyncTimeItem)) {
        c.Eq(o->serverType, 3000000005u, "o->serverType");
        c.Eq(o->serverId, 5000000006ull, "o->serverId");
        c.Size(o->timeList.item.size(), 1, "o->timeList.item");
        if (o->timeList.item.size() > 0) {
        c.Eq(o->timeList.item[0].type, 3000000007u, "o->timeList.item[0].type");
        c.Eq(o->timeList.item[0].time, 5000000008ull, "o->timeList.item[0].time");
        }
    }
    // ConfigSyncTimeList holds values; the listed item's timeList is empty, so its leaves stop at
    // 10.
    if (const auto* o = c.Get<mg::ConfigSyncTimeList>("ConfigSyncTimeList", SOAP_TYPE_XavoVorunManagementService_ConfigSyncTimeList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].serverType, 3000000009u, "o->item[0].serverType");
        c.Eq(o->item[0].serverId, 5000000010ull, "o->item[0].serverId");
        c.Size(o->item[0].timeList.item.size(), 0, "o->item[0].timeList.item");
        }
    }
    // startTime and endTime are signed 64-bit, expected as -6000000012 and -6000000013: negative
    // and beyond the 32-bit range, so both the sign and the width have to survive the read.
    if (const auto* o = c.Get<mg::FailoverLogPeriodItem>("FailoverLogPeriodItem", SOAP_TYPE_XavoVorunManagementService_FailoverLogPeriodItem)) {
        c.Eq(o->failoverServerId, 5000000011ull, "o->failoverServerId");
        c.Eq(o->startTime, -6000000012ll, "o->startTime");
        c.Eq(o->endTime, -6000000013ll, "o->endTime");
    }
    // FailoverLog holds period items as values: failoverServerId at 14 and the two times at
    // -6000000015 and -6000000016.
    if (const auto* o = c.Get<mg::FailoverLog>("FailoverLog", SOAP_TYPE_XavoVorunManagementService_FailoverLog)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].failoverServerId, 5000000014ull, "o->item[0].failoverServerId");
        c.Eq(o->item[0].startTime, -6000000015ll, "o->item[0].startTime");
        c.Eq(o->item[0].endTime, -6000000016ll, "o->item[0].endTime");
        }
    }
    // FailoverLogItem pairs a 64-bit serverId (17) with a log list holding one period at 18 to 20.
    if (const auto* o = c.Get<mg::FailoverLogItem>("FailoverLogItem", SOAP_TYPE_XavoVorunManagementService_FailoverLogItem)) {
        c.Eq(o->serverId, 5000000017ull, "o->serverId");
        c.Size(o->log.item.size(), 1, "o->log.item");
        if (o->log.item.size() > 0) {
        c.Eq(o->log.item[0].failoverServerId, 5000000018ull, "o->log.item[0].failoverServerId");
        c.Eq(o->log.item[0].startTime, -6000000019ll, "o->log.item[0].startTime");
        c.Eq(o->log.item[0].endTime, -6000000020ll, "o->log.item[0].endTime");
        }
    }
    // FailoverLogList holds values; the listed item's log is empty and only serverId, 21, is
    // compared.
    if (const auto* o = c.Get<mg::FailoverLogList>("FailoverLogList", SOAP_TYPE_XavoVorunManagementService_FailoverLogList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].serverId, 5000000021ull, "o->item[0].serverId");
        c.Size(o->item[0].log.item.size(), 0, "o->item[0].log.item");
        }
    }
    // source and target are embedded type/id pairs, each an unsigned type followed by a 64-bit id:
    // 22 and 23 for source, 24 and 25 for target.
    if (const auto* o = c.Get<mg::MigrateItem>("MigrateItem", SOAP_TYPE_XavoVorunManagementService_MigrateItem)) {
        c.Eq(o->source.type, 3000000022u, "o->source.type");
        c.Eq(o->source.id, 5000000023ull, "o->source.id");
        c.Eq(o->target.type, 3000000024u, "o->target.type");
        c.Eq(o->target.id, 5000000025ull, "o->target.id");
    }
    // MigrateItemList holds values; the single pair-of-pairs takes serials 26 to 29.
    if (const auto* o = c.Get<mg::MigrateItemList>("MigrateItemList", SOAP_TYPE_XavoVorunManagementService_MigrateItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].source.type, 3000000026u, "o->item[0].source.type");
        c.Eq(o->item[0].source.id, 5000000027ull, "o->item[0].source.id");
        c.Eq(o->item[0].target.type, 3000000028u, "o->item[0].target.type");
        c.Eq(o->item[0].target.id, 5000000029ull, "o->item[0].target.id");
        }
    }
    // The base action parameter checks typeId only, 3000000030; every action parameter type in
    // this function reads typeId first.
    if (const auto* o = c.Get<mg::ActionParameter>("ActionParameter", SOAP_TYPE_XavoVorunManagementService_ActionParameter)) {
        c.Eq(o->typeId, 3000000030u, "o->typeId");
    }
    // Only typeId, 3000000031, is read for this parameter type.
    if (const auto* o = c.Get<mg::PlayAlertSoundParameter>("PlayAlertSoundParameter", SOAP_TYPE_XavoVorunManagementService_PlayAlertSoundParameter)) {
        c.Eq(o->typeId, 3000000031u, "o->typeId");
    }
    // OnScreenDisplayActionParameter adds a message string,
    // OnScreenDisplayActionParameter.message.33, after typeId at 32.
    if (const auto* o = c.Get<mg::OnScreenDisplayActionParameter>("OnScreenDisplayActionParameter", SOAP_TYPE_XavoVorunManagementService_OnScreenDisplayActionParameter)) {
        c.Eq(o->typeId, 3000000032u, "o->typeId");
        c.Eq(o->message, "OnScreenDisplayActionParameter.message.33", "o->message");
    }
    // emailIdList holds unsigned 32-bit ids, 35 and 36, unlike the 64-bit id lists used for
    // devices and users, so they are compared with the 3000000000 base.
    if (const auto* o = c.Get<mg::EmailActionParameter>("EmailActionParameter", SOAP_TYPE_XavoVorunManagementService_EmailActionParameter)) {
        c.Eq(o->typeId, 3000000034u, "o->typeId");
        c.Size(o->emailIdList.id.size(), 2, "o->emailIdList.id");
        if (o->emailIdList.id.size() > 0) c.Eq(o->emailIdList.id[0], 3000000035u, "o->emailIdList.id[0]");
        if (o->emailIdList.id.size() > 1) c.Eq(o->emailIdList.id[1], 3000000036u, "o->emailIdList.id[1]");
    }
    // outputList.id holds server/device pairs, so it counts as a structure list and holds one
    // entry (38, 39) rather than the two of a plain list.
    if (const auto* o = c.Get<mg::TriggerOutputActionParameter>("TriggerOutputActionParameter", SOAP_TYPE_XavoVorunManagementService_TriggerOutputActionParameter)) {
        c.Eq(o->typeId, 3000000037u, "o->typeId");
        c.Size(o->outputList.id.size(), 1, "o->outputList.id");
        if (o->outputList.id.size() > 0) {
        c.Eq(o->outputList.id[0].server, 5000000038ull, "o->outputList.id[0].server");
        c.Eq(o->outputList.id[0].device, 5000000039ull, "o->outputList.id[0].device");
        }
    }
    // PresetToGoActionItem holds two server/device pairs, id (40, 41) and associateCameraId (42,
    // 43), then three unsigned values, startPresetId, endPresetId and retriggerMotionInterval, at
    // 44 to 46.
    if (const auto* o = c.Get<mg::PresetToGoActionItem>("PresetToGoActionItem", SOAP_TYPE_XavoVorunManagementService_PresetToGoActionItem)) {
        c.Eq(o->id.server, 5000000040ull, "o->id.server");
        c.Eq(o->id.device, 5000000041ull, "o->id.device");
        c.Eq(o->associateCameraId.server, 5000000042ull, "o->associateCameraId.server");
        c.Eq(o->associateCameraId.device, 5000000043ull, "o->associateCameraId.device");
        c.Eq(o->startPresetId, 3000000044u, "o->startPresetId");
        c.Eq(o->endPresetId, 3000000045u, "o->endPresetId");
        c.Eq(o->retriggerMotionInterval, 3000000046u, "o->retriggerMotionInterval");
    }
    // PresetToGoActionItemList holds values; its one element repeats the preset shape at 47 to 53.
    if (const auto* o = c.Get<mg::PresetToGoActionItemList>("PresetToGoActionItemList", SOAP_TYPE_XavoVorunManagementService_PresetToGoActionItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id.server, 5000000047ull, "o->item[0].id.server");
        c.Eq(o->item[0].id.device, 5000000048ull, "o->item[0].id.device");
        c.Eq(o->item[0].associateCameraId.server, 5000000049ull, "o->item[0].associateCameraId.server");
        c.Eq(o->item[0].associateCameraId.device, 5000000050ull, "o->item[0].associateCameraId.device");
        c.Eq(o->item[0].startPresetId, 3000000051u, "o->item[0].startPresetId");
        c.Eq(o->item[0].endPresetId, 3000000052u, "o->item[0].endPresetId");
        c.Eq(o->item[0].retriggerMotionInterval, 3000000053u, "o->item[0].retriggerMotionInterval");
        }
    }
    // PresetToGoActionParameter pairs typeId (54) with a parameterList of one preset item at 55 to
    // 61.
    if (const auto* o = c.Get<mg::PresetToGoActionParameter>("PresetToGoActionParameter", SOAP_TYPE_XavoVorunManagementService_PresetToGoActionParameter)) {
        c.Eq(o->typeId, 3000000054u, "o->typeId");
        c.Size(o->parameterList.item.size(), 1, "o->parameterList.item");
        if (o->parameterList.item.size() > 0) {
        c.Eq(o->parameterList.item[0].id.server, 5000000055ull, "o->parameterList.item[0].id.server");
        c.Eq(o->parameterList.item[0].id.device, 5000000056ull, "o->parameterList.item[0].id.device");
        c.Eq(o->parameterList.item[0].associateCameraId.server, 5000000057ull, "o->parameterList.item[0].associateCameraId.server");
        c.Eq(o->parameterList.item[0].associateCameraId.device, 5000000058ull, "o->parameterList.item[0].associateCameraId.device");
        c.Eq(o->parameterList.item[0].startPresetId, 3000000059u, "o->parameterList.item[0].startPresetId");
        c.Eq(o->parameterList.item[0].endPresetId, 3000000060u, "o->parameterList.item[0].endPresetId");
        c.Eq(o->parameterList.item[0].retriggerMotionInterval, 3000000061u, "o->parameterList.item[0].retriggerMotionInterval");
        }
    }
    // maitrixId is 64-bit (62); monitorList is a plain list of two unsigned monitor ids, 63 and
    // 64.
    if (const auto* o = c.Get<mg::VideoPopupMatrixItem>("VideoPopupMatrixItem", SOAP_TYPE_XavoVorunManagementService_VideoPopupMatrixItem)) {
        c.Eq(o->maitrixId, 5000000062ull, "o->maitrixId");
        c.Size(o->monitorList.id.size(), 2, "o->monitorList.id");
        if (o->monitorList.id.size() > 0) c.Eq(o->monitorList.id[0], 3000000063u, "o->monitorList.id[0]");
        if (o->monitorList.id.size() > 1) c.Eq(o->monitorList.id[1], 3000000064u, "o->monitorList.id[1]");
    }
    // VideoPopupMatrixList holds values; the listed element keeps its two monitor ids, 66 and 67,
    // since they form a plain list.
    if (const auto* o = c.Get<mg::VideoPopupMatrixList>("VideoPopupMatrixList", SOAP_TYPE_XavoVorunManagementService_VideoPopupMatrixList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].maitrixId, 5000000065ull, "o->item[0].maitrixId");
        c.Size(o->item[0].monitorList.id.size(), 2, "o->item[0].monitorList.id");
        if (o->item[0].monitorList.id.size() > 0) c.Eq(o->item[0].monitorList.id[0], 3000000066u, "o->item[0].monitorList.id[0]");
        if (o->item[0].monitorList.id.size() > 1) c.Eq(o->item[0].monitorList.id[1], 3000000067u, "o->item[0].monitorList.id[1]");
        }
    }
    // VideoPopupActionParameter holds three lists: a plain monitorList of two unsigned ids,
    // matrixMoniterList with one value element carrying its own two-entry monitorList, and
    // cameraList with one server/device pair.
    if (const auto* o = c.Get<mg::VideoPopupActionParameter>("VideoPopupActionParameter", SOAP_TYPE_XavoVorunManagementService_VideoPopupActionParameter)) {
        c.Eq(o->typeId, 3000000068u, "o->typeId");
        c.Size(o->monitorList.id.size(), 2, "o->monitorList.id");
        if (o->monitorList.id.size() > 0) c.Eq(o->monitorList.id[0], 3000000069u, "o->monitorList.id[0]");
        if (o->monitorList.id.size() > 1) c.Eq(o->monitorList.id[1], 3000000070u, "o->monitorList.id[1]");
        // One level down, the element's monitorList still keeps its two plain entries, 72 and 73.
        c.Size(o->matrixMoniterList.item.size(), 1, "o->matrixMoniterList.item");
        if (o->matrixMoniterList.item.size() > 0) {
        c.Eq(o->matrixMoniterList.item[0].maitrixId, 5000000071ull, "o->matrixMoniterList.item[0].maitrixId");
        c.Size(o->matrixMoniterList.item[0].monitorList.id.size(), 2, "o->matrixMoniterList.item[0].monitorList.id");
        if (o->matrixMoniterList.item[0].monitorList.id.size() > 0) c.Eq(o->matrixMoniterList.item[0].monitorList.id[0], 3000000072u, "o->matrixMoniterList.item[0].monitorList.id[0]");
        if (o->matrixMoniterList.item[0].monitorList.id.size() > 1) c.Eq(o->matrixMoniterList.item[0].monitorList.id[1], 3000000073u, "o->matrixMoniterList.item[0].monitorList.id[1]");
        }
        // cameraList entries are server/device pairs, so one entry, 74 and 75.
        c.Size(o->cameraList.id.size(), 1, "o->cameraList.id");
        if (o->cameraList.id.size() > 0) {
        c.Eq(o->cameraList.id[0].server, 5000000074ull, "o->cameraList.id[0].server");
        c.Eq(o->cameraList.id[0].device, 5000000075ull, "o->cameraList.id[0].device");
        }
    }
    // StartPatrolActionItem holds the id and associateCameraId pairs (76 to 79), then four
    // unsigned values: startPatrolId, patrolTime, endPresetId and estimatedElapsedTimeforPreset at
    // 80 to 83.
    if (const auto* o = c.Get<mg::StartPatrolActionItem>("StartPatrolActionItem", SOAP_TYPE_XavoVorunManagementService_StartPatrolActionItem)) {
        c.Eq(o->id.server, 5000000076ull, "o->id.server");
        c.Eq(o->id.device, 5000000077ull, "o->id.device");
        c.Eq(o->associateCameraId.server, 5000000078ull, "o->associateCameraId.server");
        c.Eq(o->associateCameraId.device, 5000000079ull, "o->associateCameraId.device");
        c.Eq(o->startPatrolId, 3000000080u, "o->startPatrolId");
        c.Eq(o->patrolTime, 3000000081u, "o->patrolTime");
        c.Eq(o->endPresetId, 3000000082u, "o->endPresetId");
        c.Eq(o->estimatedElapsedTimeforPreset, 3000000083u, "o->estimatedElapsedTimeforPreset");
    }
    // StartPatrolActionItemList holds values; its one element is 84 to 91.
    if (const auto* o = c.Get<mg::StartPatrolActionItemList>("StartPatrolActionItemList", SOAP_TYPE_XavoVorunManagementService_StartPatrolActionItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id.server, 5000000084ull, "o->item[0].id.server");
        c.Eq(o->item[0].id.device, 5000000085ull, "o->item[0].id.device");
        c.Eq(o->item[0].associateCameraId.server, 5000000086ull, "o->item[0].associateCameraId.server");
        c.Eq(o->item[0].associateCameraId.device, 5000000087ull, "o->item[0].associateCameraId.device");
        c.Eq(o->item[0].startPatrolId, 3000000088u, "o->item[0].startPatrolId");
        c.Eq(o->item[0].patrolTime, 3000000089u, "o->item[0].patrolTime");
        c.Eq(o->item[0].endPresetId, 3000000090u, "o->item[0].endPresetId");
        c.Eq(o->item[0].estimatedElapsedTimeforPreset, 3000000091u, "o->item[0].estimatedElapsedTimeforPreset");
        }
    }
    // StartPatrolActionParameter pairs typeId (92) with one patrol item at 93 to 100.
    if (const auto* o = c.Get<mg::StartPatrolActionParameter>("StartPatrolActionParameter", SOAP_TYPE_XavoVorunManagementService_StartPatrolActionParameter)) {
        c.Eq(o->typeId, 3000000092u, "o->typeId");
        c.Size(o->parameterList.item.size(), 1, "o->parameterList.item");
        if (o->parameterList.item.size() > 0) {
        c.Eq(o->parameterList.item[0].id.server, 5000000093ull, "o->parameterList.item[0].id.server");
        c.Eq(o->parameterList.item[0].id.device, 5000000094ull, "o->parameterList.item[0].id.device");
        c.Eq(o->parameterList.item[0].associateCameraId.server, 5000000095ull, "o->parameterList.item[0].associateCameraId.server");
        c.Eq(o->parameterList.item[0].associateCameraId.device, 5000000096ull, "o->parameterList.item[0].associateCameraId.device");
        c.Eq(o->parameterList.item[0].startPatrolId, 3000000097u, "o->parameterList.item[0].startPatrolId");
        c.Eq(o->parameterList.item[0].patrolTime, 3000000098u, "o->parameterList.item[0].patrolTime");
        c.Eq(o->parameterList.item[0].endPresetId, 3000000099u, "o->parameterList.item[0].endPresetId");
        c.Eq(o->parameterList.item[0].estimatedElapsedTimeforPreset, 3000000100u, "o->parameterList.item[0].estimatedElapsedTimeforPreset");
        }
    }
    // ReportSourceItem pairs a 64-bit serverId (101) with a plain list of two 64-bit device ids,
    // 102 and 103.
    if (const auto* o = c.Get<mg::ReportSourceItem>("ReportSourceItem", SOAP_TYPE_XavoVorunManagementService_ReportSourceItem)) {
        c.Eq(o->serverId, 5000000101ull, "o->serverId");
        c.Size(o->deviceIdList.id.size(), 2, "o->deviceIdList.id");
        if (o->deviceIdList.id.size() > 0) c.Eq(o->deviceIdList.id[0], 5000000102ull, "o->deviceIdList.id[0]");
        if (o->deviceIdList.id.size() > 1) c.Eq(o->deviceIdList.id[1], 5000000103ull, "o->deviceIdList.id[1]");
    }
    // ReportSourceList holds values; the device id list inside the listed source keeps both
    // entries, 105 and 106.
    if (const auto* o = c.Get<mg::ReportSourceList>("ReportSourceList", SOAP_TYPE_XavoVorunManagementService_ReportSourceList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].serverId, 5000000104ull, "o->item[0].serverId");
        c.Size(o->item[0].deviceIdList.id.size(), 2, "o->item[0].deviceIdList.id");
        if (o->item[0].deviceIdList.id.size() > 0) c.Eq(o->item[0].deviceIdList.id[0], 5000000105ull, "o->item[0].deviceIdList.id[0]");
        if (o->item[0].deviceIdList.id.size() > 1) c.Eq(o->item[0].deviceIdList.id[1], 5000000106ull, "o->item[0].deviceIdList.id[1]");
        }
    }
    // MetadataReportActionParameter holds typeId, a one-element reportSourceList whose device ids
    // stay two deep, a time range as two unsigned values (111, 112), a description string and a
    // two-entry emailIdList.
    if (const auto* o = c.Get<mg::MetadataReportActionParameter>("MetadataReportActionParameter", SOAP_TYPE_XavoVorunManagementService_MetadataReportActionParameter)) {
        c.Eq(o->typeId, 3000000107u, "o->typeId");
        c.Size(o->reportSourceList.item.size(), 1, "o->reportSourceList.item");
        if (o->reportSourceList.item.size() > 0) {
        c.Eq(o->reportSourceList.item[0].serverId, 5000000108ull, "o->reportSourceList.item[0].serverId");
        c.Size(o->reportSourceList.item[0].deviceIdList.id.size(), 2, "o->reportSourceList.item[0].deviceIdList.id");
        if (o->reportSourceList.item[0].deviceIdList.id.size() > 0) c.Eq(o->reportSourceList.item[0].deviceIdList.id[0], 5000000109ull, "o->reportSourceList.item[0].deviceIdList.id[0]");
        if (o->reportSourceList.item[0].deviceIdList.id.size() > 1) c.Eq(o->reportSourceList.item[0].deviceIdList.id[1], 5000000110ull, "o->reportSourceList.item[0].deviceIdList.id[1]");
        }
        c.Eq(o->reportTimeFrom, 3000000111u, "o->reportTimeFrom");
        c.Eq(o->reportTimeTo, 3000000112u, "o->reportTimeTo");
        c.Eq(o->description, "MetadataReportActionParameter.description.113", "o->description");
        c.Size(o->emailIdList.id.size(), 2, "o->emailIdList.id");
        if (o->emailIdList.id.size() > 0) c.Eq(o->emailIdList.id[0], 3000000114u, "o->emailIdList.id[0]");
        if (o->emailIdList.id.size() > 1) c.Eq(o->emailIdList.id[1], 3000000115u, "o->emailIdList.id[1]");
    }
    // ActionItemList holds pointers and is checked only for typeId, 116, the one member that every
    // action parameter type above carries.
    if (const auto* o = c.Get<mg::ActionItemList>("ActionItemList", SOAP_TYPE_XavoVorunManagementService_ActionItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->typeId, 3000000116u, "o->item[0]->typeId");
        }
    }
}

// Checks the period, schedule, recording-schedule, event-action, custom-event and edge-event
// types. Serials restart at PeriodList.item.1 and end at 290.
void CheckSchemaSchedules(SchemaChecker& c)
{
    // PeriodList is a plain list of strings, so two entries, PeriodList.item.1 and
    // PeriodList.item.2.
    if (const auto* o = c.Get<mg::PeriodList>("PeriodList", SOAP_TYPE_XavoVorunManagementService_PeriodList)) {
        c.Size(o->item.size(), 2, "o->item");
        if (o->item.size() > 0) c.Eq(o->item[0], "PeriodList.item.1", "o->item[0]");
        if (o->item.size() > 1) c.Eq(o->item[1], "PeriodList.item.2", "o->item[1]");
    }
    // DaylySchedule begins with id, info and name under the SysConfigBasicDetailItem prefix (3 to
    // 5), then defaultDataType compared against 134, and a day list of two period strings at 7 and
    // 8.
    if (const auto* o = c.Get<mg::DaylySchedule>("DaylySchedule", SOAP_TYPE_XavoVorunManagementService_DaylySchedule)) {
        c.Eq(o->id, 5000000003ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.4", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.5", "o->name");
        // defaultDataType uses serial 6 but compares against a plain small integer, 134; the
        // schedule types below each expect their own such value.
        c.Eq(o->defaultDataType, 134, "o->defaultDataType");
        c.Size(o->day.item.size(), 2, "o->day.item");
        if (o->day.item.size() > 0) c.Eq(o->day.item[0], "PeriodList.item.7", "o->day.item[0]");
        if (o->day.item.size() > 1) c.Eq(o->day.item[1], "PeriodList.item.8", "o->day.item[1]");
    }
    // WeeklySchedule keeps the day list (13, 14) and adds one two-entry PeriodList for each of mon
    // to sat, taking 15 to 26 in that order, so a period read into the wrong day fails on its
    // number.
    if (const auto* o = c.Get<mg::WeeklySchedule>("WeeklySchedule", SOAP_TYPE_XavoVorunManagementService_WeeklySchedule)) {
        c.Eq(o->id, 5000000009ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.10", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.11", "o->name");
        c.Eq(o->defaultDataType, 140, "o->defaultDataType");
        c.Size(o->day.item.size(), 2, "o->day.item");
        if (o->day.item.size() > 0) c.Eq(o->day.item[0], "PeriodList.item.13", "o->day.item[0]");
        if (o->day.item.size() > 1) c.Eq(o->day.item[1], "PeriodList.item.14", "o->day.item[1]");
        c.Size(o->mon.item.size(), 2, "o->mon.item");
        if (o->mon.item.size() > 0) c.Eq(o->mon.item[0], "PeriodList.item.15", "o->mon.item[0]");
        if (o->mon.item.size() > 1) c.Eq(o->mon.item[1], "PeriodList.item.16", "o->mon.item[1]");
        c.Size(o->tue.item.size(), 2, "o->tue.item");
        if (o->tue.item.size() > 0) c.Eq(o->tue.item[0], "PeriodList.item.17", "o->tue.item[0]");
        if (o->tue.item.size() > 1) c.Eq(o->tue.item[1], "PeriodList.item.18", "o->tue.item[1]");
        c.Size(o->wed.item.size(), 2, "o->wed.item");
        if (o->wed.item.size() > 0) c.Eq(o->wed.item[0], "PeriodList.item.19", "o->wed.item[0]");
        if (o->wed.item.size() > 1) c.Eq(o->wed.item[1], "PeriodList.item.20", "o->wed.item[1]");
        c.Size(o->thu.item.size(), 2, "o->thu.item");
        if (o->thu.item.size() > 0) c.Eq(o->thu.item[0], "PeriodList.item.21", "o->thu.item[0]");
        if (o->thu.item.size() > 1) c.Eq(o->thu.item[1], "PeriodList.item.22", "o->thu.item[1]");
        c.Size(o->fri.item.size(), 2, "o->fri.item");
        if (o->fri.item.size() > 0) c.Eq(o->fri.item[0], "PeriodList.item.23", "o->fri.item[0]");
        if (o->fri.item.size() > 1) c.Eq(o->fri.item[1], "PeriodList.item.24", "o->fri.item[1]");
        c.Size(o->sat.item.size(), 2, "o->sat.item");
        if (o->sat.item.size() > 0) c.Eq(o->sat.item[0], "PeriodList.item.25", "o->sat.item[0]");
        if (o->sat.item.size() > 1) c.Eq(o->sat.item[1], "PeriodList.item.26", "o->sat.item[1]");
    }
    // MonthlySchedule keeps the common members and day list, then type, dayInMonth, whichWeek and
    // dayInWeek compared against 161 to 164, a finalWeek flag at 37 and a next PeriodList at 38
    // and 39.
    if (const auto* o = c.Get<mg::MonthlySchedule>("MonthlySchedule", SOAP_TYPE_XavoVorunManagementService_MonthlySchedule)) {
        c.Eq(o->id, 5000000027ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.28", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.29", "o->name");
        c.Eq(o->defaultDataType, 158, "o->defaultDataType");
        c.Size(o->day.item.size(), 2, "o->day.item");
        if (o->day.item.size() > 0) c.Eq(o->day.item[0], "PeriodList.item.31", "o->day.item[0]");
        if (o->day.item.size() > 1) c.Eq(o->day.item[1], "PeriodList.item.32", "o->day.item[1]");
        c.Eq(o->type, 161, "o->type");
        c.Eq(o->dayInMonth, 162, "o->dayInMonth");
        c.Eq(o->whichWeek, 163, "o->whichWeek");
        c.Eq(o->dayInWeek, 164, "o->dayInWeek");
        c.Eq(o->finalWeek, true, "o->finalWeek");
        c.Size(o->next.item.size(), 2, "o->next.item");
        if (o->next.item.size() > 0) c.Eq(o->next.item[0], "PeriodList.item.38", "o->next.item[0]");
        if (o->next.item.size() > 1) c.Eq(o->next.item[1], "PeriodList.item.39", "o->next.item[1]");
    }
    // YearlySchedule repeats the monthly members with its own serials (40 to 52) and appends
    // whichMonth1 and whichMonth2, compared against 181 and 182.
    if (const auto* o = c.Get<mg::YearlySchedule>("YearlySchedule", SOAP_TYPE_XavoVorunManagementService_YearlySchedule)) {
        c.Eq(o->id, 5000000040ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.41", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.42", "o->name");
        c.Eq(o->defaultDataType, 171, "o->defaultDataType");
        c.Size(o->day.item.size(), 2, "o->day.item");
        if (o->day.item.size() > 0) c.Eq(o->day.item[0], "PeriodList.item.44", "o->day.item[0]");
        if (o->day.item.size() > 1) c.Eq(o->day.item[1], "PeriodList.item.45", "o->day.item[1]");
        c.Eq(o->type, 174, "o->type");
        c.Eq(o->dayInMonth, 175, "o->dayInMonth");
        c.Eq(o->whichWeek, 176, "o->whichWeek");
        c.Eq(o->dayInWeek, 177, "o->dayInWeek");
        c.Eq(o->finalWeek, true, "o->finalWeek");
        c.Size(o->next.item.size(), 2, "o->next.item");
        if (o->next.item.size() > 0) c.Eq(o->next.item[0], "PeriodList.item.51", "o->next.item[0]");
        if (o->next.item.size() > 1) c.Eq(o->next.item[1], "PeriodList.item.52", "o->next.item[1]");
        c.Eq(o->whichMonth1, 181, "o->whichMonth1");
        c.Eq(o->whichMonth2, 182, "o->whichMonth2");
    }
    // DateList is a plain list of signed 64-bit values: -6000000055 and -6000000056.
    if (const auto* o = c.Get<mg::DateList>("DateList", SOAP_TYPE_XavoVorunManagementService_DateList)) {
        c.Size(o->item.size(), 2, "o->item");
        if (o->item.size() > 0) c.Eq(o->item[0], -6000000055ll, "o->item[0]");
        if (o->item.size() > 1) c.Eq(o->item[1], -6000000056ll, "o->item[1]");
    }
    // SpecificDaysSchedule holds three two-entry lists after the common members: day (61, 62), a
    // signed 64-bit dateList (63, 64) and next (65, 66).
    if (const auto* o = c.Get<mg::SpecificDaysSchedule>("SpecificDaysSchedule", SOAP_TYPE_XavoVorunManagementService_SpecificDaysSchedule)) {
        c.Eq(o->id, 5000000057ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.58", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.59", "o->name");
        c.Eq(o->defaultDataType, 188, "o->defaultDataType");
        c.Size(o->day.item.size(), 2, "o->day.item");
        if (o->day.item.size() > 0) c.Eq(o->day.item[0], "PeriodList.item.61", "o->day.item[0]");
        if (o->day.item.size() > 1) c.Eq(o->day.item[1], "PeriodList.item.62", "o->day.item[1]");
        c.Size(o->dateList.item.size(), 2, "o->dateList.item");
        if (o->dateList.item.size() > 0) c.Eq(o->dateList.item[0], -6000000063ll, "o->dateList.item[0]");
        if (o->dateList.item.size() > 1) c.Eq(o->dateList.item[1], -6000000064ll, "o->dateList.item[1]");
        c.Size(o->next.item.size(), 2, "o->next.item");
        if (o->next.item.size() > 0) c.Eq(o->next.item[0], "PeriodList.item.65", "o->next.item[0]");
        if (o->next.item.size() > 1) c.Eq(o->next.item[1], "PeriodList.item.66", "o->next.item[1]");
    }
    // ScheduleList holds pointers and checks the common schedule members only, including the day
    // list, which as a plain list keeps its two entries (71, 72).
    if (const auto* o = c.Get<mg::ScheduleList>("ScheduleList", SOAP_TYPE_XavoVorunManagementService_ScheduleList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 5000000067ull, "o->item[0]->id");
        c.Eq(o->item[0]->info, "SysConfigBasicDetailItem.info.68", "o->item[0]->info");
        c.Eq(o->item[0]->name, "SysConfigBasicDetailItem.name.69", "o->item[0]->name");
        c.Eq(o->item[0]->defaultDataType, 198, "o->item[0]->defaultDataType");
        c.Size(o->item[0]->day.item.size(), 2, "o->item[0]->day.item");
        if (o->item[0]->day.item.size() > 0) c.Eq(o->item[0]->day.item[0], "PeriodList.item.71", "o->item[0]->day.item[0]");
        if (o->item[0]->day.item.size() > 1) c.Eq(o->item[0]->day.item[1], "PeriodList.item.72", "o->item[0]->day.item[1]");
        }
    }
    // AttributedScheduleItem pairs a 64-bit scheduleId (73) with an unsigned attribute (74).
    if (const auto* o = c.Get<mg::AttributedScheduleItem>("AttributedScheduleItem", SOAP_TYPE_XavoVorunManagementService_AttributedScheduleItem)) {
        c.Eq(o->scheduleId, 5000000073ull, "o->scheduleId");
        c.Eq(o->attribute, 3000000074u, "o->attribute");
    }
    // AttributedScheduleList holds values; its one pair is 75 and 76.
    if (const auto* o = c.Get<mg::AttributedScheduleList>("AttributedScheduleList", SOAP_TYPE_XavoVorunManagementService_AttributedScheduleList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].scheduleId, 5000000075ull, "o->item[0].scheduleId");
        c.Eq(o->item[0].attribute, 3000000076u, "o->item[0].attribute");
        }
    }
    // GeneralRecordingParameter interleaves three flags (77, 78, 80) with two unsigned values,
    // MJPEGFrameRate at 79 and recordingStreamIndex at 81.
    if (const auto* o = c.Get<mg::GeneralRecordingParameter>("GeneralRecordingParameter", SOAP_TYPE_XavoVorunManagementService_GeneralRecordingParameter)) {
        c.Eq(o->recordAudio, true, "o->recordAudio");
        c.Eq(o->adjustMJPEGFrameRate, true, "o->adjustMJPEGFrameRate");
        c.Eq(o->MJPEGFrameRate, 3000000079u, "o->MJPEGFrameRate");
        c.Eq(o->keepKeyFrame, true, "o->keepKeyFrame");
        c.Eq(o->recordingStreamIndex, 3000000081u, "o->recordingStreamIndex");
    }
    // Two event ids, each followed by its source server/device pair: beginEventId 82 with source
    // 83, 84, and endEventId 85 with source 86, 87.
    if (const auto* o = c.Get<mg::SelectDeviceEventIdListServerItem>("SelectDeviceEventIdListServerItem", SOAP_TYPE_XavoVorunManagementService_SelectDeviceEventIdListServerItem)) {
        c.Eq(o->beginEventId, 3000000082u, "o->beginEventId");
        c.Eq(o->beginEventSourceId.server, 5000000083ull, "o->beginEventSourceId.server");
        c.Eq(o->beginEventSourceId.device, 5000000084ull, "o->beginEventSourceId.device");
        c.Eq(o->endEventId, 3000000085u, "o->endEventId");
        c.Eq(o->endEventSourceId.server, 5000000086ull, "o->endEventSourceId.server");
        c.Eq(o->endEventSourceId.device, 5000000087ull, "o->endEventSourceId.device");
    }
    // SelectDeviceEventIdList holds values; its one element repeats the begin/end shape at 88 to
    // 93.
    if (const auto* o = c.Get<mg::SelectDeviceEventIdList>("SelectDeviceEventIdList", SOAP_TYPE_XavoVorunManagementService_SelectDeviceEventIdList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].beginEventId, 3000000088u, "o->item[0].beginEventId");
        c.Eq(o->item[0].beginEventSourceId.server, 5000000089ull, "o->item[0].beginEventSourceId.server");
        c.Eq(o->item[0].beginEventSourceId.device, 5000000090ull, "o->item[0].beginEventSourceId.device");
        c.Eq(o->item[0].endEventId, 3000000091u, "o->item[0].endEventId");
        c.Eq(o->item[0].endEventSourceId.server, 5000000092ull, "o->item[0].endEventSourceId.server");
        c.Eq(o->item[0].endEventSourceId.device, 5000000093ull, "o->item[0].endEventSourceId.device");
        }
    }
    // RecordingScheduleItem reads genericScheduleId only, 5000000094.
    if (const auto* o = c.Get<mg::RecordingScheduleItem>("RecordingScheduleItem", SOAP_TYPE_XavoVorunManagementService_RecordingScheduleItem)) {
        c.Eq(o->genericScheduleId, 5000000094ull, "o->genericScheduleId");
    }
    // DisableRecordingScheduleItem adds recordingStreamIndex (96) after genericScheduleId (95).
    if (const auto* o = c.Get<mg::DisableRecordingScheduleItem>("DisableRecordingScheduleItem", SOAP_TYPE_XavoVorunManagementService_DisableRecordingScheduleItem)) {
        c.Eq(o->genericScheduleId, 5000000095ull, "o->genericScheduleId");
        c.Eq(o->recordingStreamIndex, 3000000096u, "o->recordingStreamIndex");
    }
    // setting is an embedded GeneralRecordingParameter read with dots; its five leaves take 98 to
    // 102, with flags at 98, 99 and 101.
    if (const auto* o = c.Get<mg::AlwaysRecordingScheduleItem>("AlwaysRecordingScheduleItem", SOAP_TYPE_XavoVorunManagementService_AlwaysRecordingScheduleItem)) {
        c.Eq(o->genericScheduleId, 5000000097ull, "o->genericScheduleId");
        c.Eq(o->setting.recordAudio, true, "o->setting.recordAudio");
        c.Eq(o->setting.adjustMJPEGFrameRate, true, "o->setting.adjustMJPEGFrameRate");
        c.Eq(o->setting.MJPEGFrameRate, 3000000100u, "o->setting.MJPEGFrameRate");
        c.Eq(o->setting.keepKeyFrame, true, "o->setting.keepKeyFrame");
        c.Eq(o->setting.recordingStreamIndex, 3000000102u, "o->setting.recordingStreamIndex");
    }
    // EventRecordingScheduleItem holds the setting (104 to 108), pre and post record times (109,
    // 110) and a one-element selectDeviceEventIdList at 111 to 116.
    if (const auto* o = c.Get<mg::EventRecordingScheduleItem>("EventRecordingScheduleItem", SOAP_TYPE_XavoVorunManagementService_EventRecordingScheduleItem)) {
        c.Eq(o->genericScheduleId, 5000000103ull, "o->genericScheduleId");
        c.Eq(o->setting.recordAudio, true, "o->setting.recordAudio");
        c.Eq(o->setting.adjustMJPEGFrameRate, true, "o->setting.adjustMJPEGFrameRate");
        c.Eq(o->setting.MJPEGFrameRate, 3000000106u, "o->setting.MJPEGFrameRate");
        c.Eq(o->setting.keepKeyFrame, true, "o->setting.keepKeyFrame");
        c.Eq(o->setting.recordingStreamIndex, 3000000108u, "o->setting.recordingStreamIndex");
        c.Eq(o->preRecordTime, 3000000109u, "o->preRecordTime");
        c.Eq(o->postRecordTime, 3000000110u, "o->postRecordTime");
        c.Size(o->selectDeviceEventIdList.item.size(), 1, "o->selectDeviceEventIdList.item");
        if (o->selectDeviceEventIdList.item.size() > 0) {
        c.Eq(o->selectDeviceEventIdList.item[0].beginEventId, 3000000111u, "o->selectDeviceEventIdList.item[0].beginEventId");
        c.Eq(o->selectDeviceEventIdList.item[0].beginEventSourceId.server, 5000000112ull, "o->selectDeviceEventIdList.item[0].beginEventSourceId.server");
        c.Eq(o->selectDeviceEventIdList.item[0].beginEventSourceId.device, 5000000113ull, "o->selectDeviceEventIdList.item[0].beginEventSourceId.device");
        c.Eq(o->selectDeviceEventIdList.item[0].endEventId, 3000000114u, "o->selectDeviceEventIdList.item[0].endEventId");
        c.Eq(o->selectDeviceEventIdList.item[0].endEventSourceId.server, 5000000115ull, "o->selectDeviceEventIdList.item[0].endEventSourceId.server");
        c.Eq(o->selectDeviceEventIdList.item[0].endEventSourceId.device, 5000000116ull, "o->selectDeviceEventIdList.item[0].endEventSourceId.device");
        }
    }
    // BoostRecordingScheduleItem repeats the event-recording members (117 to 130) and then a
    // second embedded parameter, generalSetting, at 131 to 135, so the two settings must not be
    // read into each other.
    if (const auto* o = c.Get<mg::BoostRecordingScheduleItem>("BoostRecordingScheduleItem", SOAP_TYPE_XavoVorunManagementService_BoostRecordingScheduleItem)) {
        c.Eq(o->genericScheduleId, 5000000117ull, "o->genericScheduleId");
        c.Eq(o->setting.recordAudio, true, "o->setting.recordAudio");
        c.Eq(o->setting.adjustMJPEGFrameRate, true, "o->setting.adjustMJPEGFrameRate");
        c.Eq(o->setting.MJPEGFrameRate, 3000000120u, "o->setting.MJPEGFrameRate");
        c.Eq(o->setting.keepKeyFrame, true, "o->setting.keepKeyFrame");
        c.Eq(o->setting.recordingStreamIndex, 3000000122u, "o->setting.recordingStreamIndex");
        c.Eq(o->preRecordTime, 3000000123u, "o->preRecordTime");
        c.Eq(o->postRecordTime, 3000000124u, "o->postRecordTime");
        c.Size(o->selectDeviceEventIdList.item.size(), 1, "o->selectDeviceEventIdList.item");
        if (o->selectDeviceEventIdList.item.size() > 0) {
        c.Eq(o->selectDeviceEventIdList.item[0].beginEventId, 3000000125u, "o->selectDeviceEventIdList.item[0].beginEventId");
        c.Eq(o->selectDeviceEventIdList.item[0].beginEventSourceId.server, 5000000126ull, "o->selectDeviceEventIdList.item[0].beginEventSourceId.server");
        c.Eq(o->selectDeviceEventIdList.item[0].beginEventSourceId.device, 5000000127ull, "o->selectDeviceEventIdList.item[0].beginEventSourceId.device");
        c.Eq(o->selectDeviceEventIdList.item[0].endEventId, 3000000128u, "o->selectDeviceEventIdList.item[0].endEventId");
        c.Eq(o->selectDeviceEventIdList.item[0].endEventSourceId.server, 5000000129ull, "o->selectDeviceEventIdList.item[0].endEventSourceId.server");
        c.Eq(o->selectDeviceEventIdList.item[0].endEventSourceId.device, 5000000130ull, "o->selectDeviceEventIdList.item[0].endEventSourceId.device");
        }
        c.Eq(o->generalSetting.recordAudio, true, "o->generalSetting.recordAudio");
        c.Eq(o->generalSetting.adjustMJPEGFrameRate, true, "o->generalSetting.adjustMJPEGFrameRate");
        c.Eq(o->generalSetting.MJPEGFrameRate, 3000000133u, "o->generalSetting.MJPEGFrameRate");
        c.Eq(o->generalSetting.keepKeyFrame, true, "o->generalSetting.keepKeyFrame");
        c.Eq(o->generalSetting.recordingStreamIndex, 3000000135u, "o->generalSetting.recordingStreamIndex");
    }
    // RecordingScheduleList holds pointers and reads genericScheduleId only, 136.
    if (const auto* o = c.Get<mg::RecordingScheduleList>("RecordingScheduleList", SOAP_TYPE_XavoVorunManagementService_RecordingScheduleList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->genericScheduleId, 5000000136ull, "o->item[0]->genericScheduleId");
        }
    }
    // EventCouplesItem holds two unsigned event ids, 137 and 138.
    if (const auto* o = c.Get<mg::EventCouplesItem>("EventCouplesItem", SOAP_TYPE_XavoVorunManagementService_EventCouplesItem)) {
        c.Eq(o->id_event1, 3000000137u, "o->id_event1");
        c.Eq(o->id_event2, 3000000138u, "o->id_event2");
    }
    // EventCouplesList holds values; its one pair is 139 and 140.
    if (const auto* o = c.Get<mg::EventCouplesList>("EventCouplesList", SOAP_TYPE_XavoVorunManagementService_EventCouplesList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id_event1, 3000000139u, "o->item[0].id_event1");
        c.Eq(o->item[0].id_event2, 3000000140u, "o->item[0].id_event2");
        }
    }
    // EventActionItem holds name, eventId, a schedules list of attributed schedules (143, 144), an
    // actionList of pointers checked for typeId only (145), closeActionType compared against 146
    // and closeActionTime at 147.
    if (const auto* o = c.Get<mg::EventActionItem>("EventActionItem", SOAP_TYPE_XavoVorunManagementService_EventActionItem)) {
        c.Eq(o->name, "EventActionItem.name.141", "o->name");
        c.Eq(o->eventId, 3000000142u, "o->eventId");
        c.Size(o->schedules.item.size(), 1, "o->schedules.item");
        if (o->schedules.item.size() > 0) {
        c.Eq(o->schedules.item[0].scheduleId, 5000000143ull, "o->schedules.item[0].scheduleId");
        c.Eq(o->schedules.item[0].attribute, 3000000144u, "o->schedules.item[0].attribute");
        }
        c.Size(o->actionList.item.size(), 1, "o->actionList.item");
        if (o->actionList.item.size() > 0) {
        c.Eq(o->actionList.item[0]->typeId, 3000000145u, "o->actionList.item[0]->typeId");
        }
        c.Eq(o->closeActionType, 146, "o->closeActionType");
        c.Eq(o->closeActionTime, 3000000147u, "o->closeActionTime");
    }
    // EventActionItemList holds values; both nested structure lists of the listed item are empty,
    // and closeActionType is compared against 150.
    if (const auto* o = c.Get<mg::EventActionItemList>("EventActionItemList", SOAP_TYPE_XavoVorunManagementService_EventActionItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].name, "EventActionItem.name.148", "o->item[0].name");
        c.Eq(o->item[0].eventId, 3000000149u, "o->item[0].eventId");
        c.Size(o->item[0].schedules.item.size(), 0, "o->item[0].schedules.item");
        c.Size(o->item[0].actionList.item.size(), 0, "o->item[0].actionList.item");
        c.Eq(o->item[0].closeActionType, 150, "o->item[0].closeActionType");
        c.Eq(o->item[0].closeActionTime, 3000000151u, "o->item[0].closeActionTime");
        }
    }
    // EventActionDeviceItem pairs a 64-bit deviceId (152) with one event action item whose own
    // lists are empty.
    if (const auto* o = c.Get<mg::EventActionDeviceItem>("EventActionDeviceItem", SOAP_TYPE_XavoVorunManagementService_EventActionDeviceItem)) {
        c.Eq(o->deviceId, 5000000152ull, "o->deviceId");
        c.Size(o->eventActionItemList.item.size(), 1, "o->eventActionItemList.item");
        if (o->eventActionItemList.item.size() > 0) {
        c.Eq(o->eventActionItemList.item[0].name, "EventActionItem.name.153", "o->eventActionItemList.item[0].name");
        c.Eq(o->eventActionItemList.item[0].eventId, 3000000154u, "o->eventActionItemList.item[0].eventId");
        c.Size(o->eventActionItemList.item[0].schedules.item.size(), 0, "o->eventActionItemList.item[0].schedules.item");
        c.Size(o->eventActionItemList.item[0].actionList.item.size(), 0, "o->eventActionItemList.item[0].actionList.item");
        c.Eq(o->eventActionItemList.item[0].closeActionType, 155, "o->eventActionItemList.item[0].closeActionType");
        c.Eq(o->eventActionItemList.item[0].closeActionTime, 3000000156u, "o->eventActionItemList.item[0].closeActionTime");
        }
    }
    // EventActionDeviceList holds values; the listed device's item list is empty, so only
    // deviceId, 157, is compared.
    if (const auto* o = c.Get<mg::EventActionDeviceList>("EventActionDeviceList", SOAP_TYPE_XavoVorunManagementService_EventActionDeviceList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].deviceId, 5000000157ull, "o->item[0].deviceId");
        c.Size(o->item[0].eventActionItemList.item.size(), 0, "o->item[0].eventActionItemList.item");
        }
    }
    // EventActionPairItem ends with actionParameter, a pointer: at top level it must be set and
    // its typeId is 163, while in the list form below it must be unset.
    if (const auto* o = c.Get<mg::EventActionPairItem>("EventActionPairItem", SOAP_TYPE_XavoVorunManagementService_EventActionPairItem)) {
        c.Eq(o->actionTypeId, 3000000158u, "o->actionTypeId");
        c.Eq(o->sourceDeviceId, 5000000159ull, "o->sourceDeviceId");
        c.Eq(o->eventId, 3000000160u, "o->eventId");
        c.Eq(o->closeActionType, 161, "o->closeActionType");
        c.Eq(o->closeActionTime, 3000000162u, "o->closeActionTime");
        // The pointer check and the guarded read go together: Ptr reports an unset member, and the
        // if keeps typeId from being read through a null pointer.
        c.Ptr(o->actionParameter, "o->actionParameter");
        if (o->actionParameter) {
        c.Eq(o->actionParameter->typeId, 3000000163u, "o->actionParameter->typeId");
        }
    }
    // EventActionPairList holds values; its one element is 164 to 168.
    if (const auto* o = c.Get<mg::EventActionPairList>("EventActionPairList", SOAP_TYPE_XavoVorunManagementService_EventActionPairList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].actionTypeId, 3000000164u, "o->item[0].actionTypeId");
        c.Eq(o->item[0].sourceDeviceId, 5000000165ull, "o->item[0].sourceDeviceId");
        c.Eq(o->item[0].eventId, 3000000166u, "o->item[0].eventId");
        c.Eq(o->item[0].closeActionType, 167, "o->item[0].closeActionType");
        c.Eq(o->item[0].closeActionTime, 3000000168u, "o->item[0].closeActionTime");
        // Null expects actionParameter left unset inside the listed element, the pointer
        // counterpart of an empty nested structure list; an unset pointer consumes no serial.
        c.Null(o->item[0].actionParameter, "o->item[0].actionParameter");
        }
    }
    // SupportEventActionItem holds eventId, definedName, the isRecordingOnEventable flag at 171
    // and a plain actionIdList of two unsigned ids, 172 and 173.
    if (const auto* o = c.Get<mg::SupportEventActionItem>("SupportEventActionItem", SOAP_TYPE_XavoVorunManagementService_SupportEventActionItem)) {
        c.Eq(o->eventId, 3000000169u, "o->eventId");
        c.Eq(o->definedName, "SupportEventActionItem.definedName.170", "o->definedName");
        c.Eq(o->isRecordingOnEventable, true, "o->isRecordingOnEventable");
        c.Size(o->actionIdList.id.size(), 2, "o->actionIdList.id");
        if (o->actionIdList.id.size() > 0) c.Eq(o->actionIdList.id[0], 3000000172u, "o->actionIdList.id[0]");
        if (o->actionIdList.id.size() > 1) c.Eq(o->actionIdList.id[1], 3000000173u, "o->actionIdList.id[1]");
    }
    // SupportEventActionList holds values; the action id list inside keeps both entries, 177 and
    // 178.
    if (const auto* o = c.Get<mg::SupportEventActionList>("SupportEventActionList", SOAP_TYPE_XavoVorunManagementService_SupportEventActionList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].eventId, 3000000174u, "o->item[0].eventId");
        c.Eq(o->item[0].definedName, "SupportEventActionItem.definedName.175", "o->item[0].definedName");
        c.Eq(o->item[0].isRecordingOnEventable, true, "o->item[0].isRecordingOnEventable");
        c.Size(o->item[0].actionIdList.id.size(), 2, "o->item[0].actionIdList.id");
        if (o->item[0].actionIdList.id.size() > 0) c.Eq(o->item[0].actionIdList.id[0], 3000000177u, "o->item[0].actionIdList.id[0]");
        if (o->item[0].actionIdList.id.size() > 1) c.Eq(o->item[0].actionIdList.id[1], 3000000178u, "o->item[0].actionIdList.id[1]");
        }
    }
    // serverId is an embedded type/id pair (179, 180), and eventActionList holds one support item
    // whose action ids are 184 and 185.
    if (const auto* o = c.Get<mg::ServerSupportEventActionItem>("ServerSupportEventActionItem", SOAP_TYPE_XavoVorunManagementService_ServerSupportEventActionItem)) {
        c.Eq(o->serverId.type, 3000000179u, "o->serverId.type");
        c.Eq(o->serverId.id, 5000000180ull, "o->serverId.id");
        c.Size(o->eventActionList.item.size(), 1, "o->eventActionList.item");
        if (o->eventActionList.item.size() > 0) {
        c.Eq(o->eventActionList.item[0].eventId, 3000000181u, "o->eventActionList.item[0].eventId");
        c.Eq(o->eventActionList.item[0].definedName, "SupportEventActionItem.definedName.182", "o->eventActionList.item[0].definedName");
        c.Eq(o->eventActionList.item[0].isRecordingOnEventable, true, "o->eventActionList.item[0].isRecordingOnEventable");
        c.Size(o->eventActionList.item[0].actionIdList.id.size(), 2, "o->eventActionList.item[0].actionIdList.id");
        if (o->eventActionList.item[0].actionIdList.id.size() > 0) c.Eq(o->eventActionList.item[0].actionIdList.id[0], 3000000184u, "o->eventActionList.item[0].actionIdList.id[0]");
        if (o->eventActionList.item[0].actionIdList.id.size() > 1) c.Eq(o->eventActionList.item[0].actionIdList.id[1], 3000000185u, "o->eventActionList.item[0].actionIdList.id[1]");
        }
    }
    // ServerSupportEventActionList holds values; the listed item's eventActionList is empty.
    if (const auto* o = c.Get<mg::ServerSupportEventActionList>("ServerSupportEventActionList", SOAP_TYPE_XavoVorunManagementService_ServerSupportEventActionList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].serverId.type, 3000000186u, "o->item[0].serverId.type");
        c.Eq(o->item[0].serverId.id, 5000000187ull, "o->item[0].serverId.id");
        c.Size(o->item[0].eventActionList.item.size(), 0, "o->item[0].eventActionList.item");
        }
    }
    // DeviceTypeList read directly: its one element has an empty eventActionList and no childList,
    // checked with Null; the same element type appears standalone below with childList set.
    if (const auto* o = c.Get<mg::DeviceTypeList>("DeviceTypeList", SOAP_TYPE_XavoVorunManagementService_DeviceTypeList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].type, 3000000188u, "o->item[0].type");
        c.Size(o->item[0].eventActionList.item.size(), 0, "o->item[0].eventActionList.item");
        c.Null(o->item[0].childList, "o->item[0].childList");
        }
    }
    // DeviceTypeListItem at top level: one event action (190 to 194) and a childList pointer that
    // is set but points to an empty list, so presence and emptiness are checked separately.
    if (const auto* o = c.Get<mg::DeviceTypeListItem>("DeviceTypeListItem", SOAP_TYPE_XavoVorunManagementService_DeviceTypeListItem)) {
        c.Eq(o->type, 3000000189u, "o->type");
        c.Size(o->eventActionList.item.size(), 1, "o->eventActionList.item");
        if (o->eventActionList.item.size() > 0) {
        c.Eq(o->eventActionList.item[0].eventId, 3000000190u, "o->eventActionList.item[0].eventId");
        c.Eq(o->eventActionList.item[0].definedName, "SupportEventActionItem.definedName.191", "o->eventActionList.item[0].definedName");
        c.Eq(o->eventActionList.item[0].isRecordingOnEventable, true, "o->eventActionList.item[0].isRecordingOnEventable");
        c.Size(o->eventActionList.item[0].actionIdList.id.size(), 2, "o->eventActionList.item[0].actionIdList.id");
        if (o->eventActionList.item[0].actionIdList.id.size() > 0) c.Eq(o->eventActionList.item[0].actionIdList.id[0], 3000000193u, "o->eventActionList.item[0].actionIdList.id[0]");
        if (o->eventActionList.item[0].actionIdList.id.size() > 1) c.Eq(o->eventActionList.item[0].actionIdList.id[1], 3000000194u, "o->eventActionList.item[0].actionIdList.id[1]");
        }
        // Ptr and the guard below check that childList exists before its item count is read; a
        // null childList would fail Ptr and skip the count.
        c.Ptr(o->childList, "o->childList");
        if (o->childList) {
        c.Size(o->childList->item.size(), 0, "o->childList->item");
        }
    }
    // ServerSupportEventActionItemByDeviceType holds the serverId pair, one event action (197 to
    // 201) and a deviceTypeList with one element whose childList must be unset.
    if (const auto* o = c.Get<mg::ServerSupportEventActionItemByDeviceType>("ServerSupportEventActionItemByDeviceType", SOAP_TYPE_XavoVorunManagementService_ServerSupportEventActionItemByDeviceType)) {
        c.Eq(o->serverId.type, 3000000195u, "o->serverId.type");
        c.Eq(o->serverId.id, 5000000196ull, "o->serverId.id");
        c.Size(o->eventActionList.item.size(), 1, "o->eventActionList.item");
        if (o->eventActionList.item.size() > 0) {
        c.Eq(o->eventActionList.item[0].eventId, 3000000197u, "o->eventActionList.item[0].eventId");
        c.Eq(o->eventActionList.item[0].definedName, "SupportEventActionItem.definedName.198", "o->eventActionList.item[0].definedName");
        c.Eq(o->eventActionList.item[0].isRecordingOnEventable, true, "o->eventActionList.item[0].isRecordingOnEventable");
        c.Size(o->eventActionList.item[0].actionIdList.id.size(), 2, "o->eventActionList.item[0].actionIdList.id");
        if (o->eventActionList.item[0].actionIdList.id.size() > 0) c.Eq(o->eventActionList.item[0].actionIdList.id[0], 3000000200u, "o->eventActionList.item[0].actionIdList.id[0]");
        if (o->eventActionList.item[0].actionIdList.id.size() > 1) c.Eq(o->eventActionList.item[0].actionIdList.id[1], 3000000201u, "o->eventActionList.item[0].actionIdList.id[1]");
        }
        c.Size(o->deviceTypeList.item.size(), 1, "o->deviceTypeList.item");
        if (o->deviceTypeList.item.size() > 0) {
        c.Eq(o->deviceTypeList.item[0].type, 3000000202u, "o->deviceTypeList.item[0].type");
        c.Size(o->deviceTypeList.item[0].eventActionList.item.size(), 0, "o->deviceTypeList.item[0].eventActionList.item");
        c.Null(o->deviceTypeList.item[0].childList, "o->deviceTypeList.item[0].childList");
        }
    }
    // ServerSupportEventActionListByDeviceType holds values; both inner lists of the listed item
    // are empty.
    if (const auto* o = c.Get<mg::ServerSupportEventActionListByDeviceType>("ServerSupportEventActionListByDeviceType", SOAP_TYPE_XavoVorunManagementService_ServerSupportEventActionListByDeviceType)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].serverId.type, 3000000203u, "o->item[0].serverId.type");
        c.Eq(o->item[0].serverId.id, 5000000204ull, "o->item[0].serverId.id");
        c.Size(o->item[0].eventActionList.item.size(), 0, "o->item[0].eventActionList.item");
        c.Size(o->item[0].deviceTypeList.item.size(), 0, "o->item[0].deviceTypeList.item");
        }
    }
    // CompareItem pairs a signed 64-bit value (-6000000205) with an unsigned compare code
    // (3000000206).
    if (const auto* o = c.Get<mg::CompareItem>("CompareItem", SOAP_TYPE_XavoVorunManagementService_CompareItem)) {
        c.Eq(o->value, -6000000205ll, "o->value");
        c.Eq(o->compare, 3000000206u, "o->compare");
    }
    // CompareList holds values; its one element is -6000000207 and 3000000208.
    if (const auto* o = c.Get<mg::CompareList>("CompareList", SOAP_TYPE_XavoVorunManagementService_CompareList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].value, -6000000207ll, "o->item[0].value");
        c.Eq(o->item[0].compare, 3000000208u, "o->item[0].compare");
        }
    }
    // CustomEventTriggerCondition holds type, keyword, two flags at 211 and 212, textAdvance,
    // prefix, a one-element compareList, postfix and five numeric members whose widths alternate
    // between unsigned 32-bit (218, 220) and 64-bit (219, 221, 222).
    if (const auto* o = c.Get<mg::CustomEventTriggerCondition>("CustomEventTriggerCondition", SOAP_TYPE_XavoVorunManagementService_CustomEventTriggerCondition)) {
        c.Eq(o->type, 3000000209u, "o->type");
        c.Eq(o->keyword, "CustomEventTriggerCondition.keyword.210", "o->keyword");
        c.Eq(o->matchCase, true, "o->matchCase");
        c.Eq(o->matchWholeWord, true, "o->matchWholeWord");
        c.Eq(o->textAdvance, 3000000213u, "o->textAdvance");
        c.Eq(o->prefix, "CustomEventTriggerCondition.prefix.214", "o->prefix");
        c.Size(o->compareList.item.size(), 1, "o->compareList.item");
        if (o->compareList.item.size() > 0) {
        c.Eq(o->compareList.item[0].value, -6000000215ll, "o->compareList.item[0].value");
        c.Eq(o->compareList.item[0].compare, 3000000216u, "o->compareList.item[0].compare");
        }
        c.Eq(o->postfix, "CustomEventTriggerCondition.postfix.217", "o->postfix");
        c.Eq(o->numberAdvance, 3000000218u, "o->numberAdvance");
        c.Eq(o->count, 5000000219ull, "o->count");
        c.Eq(o->countPeriodType, 3000000220u, "o->countPeriodType");
        c.Eq(o->transactionAmount, 5000000221ull, "o->transactionAmount");
        c.Eq(o->countPeriod, 5000000222ull, "o->countPeriod");
    }
    // CustomEventItem holds an unsigned eventId (223) and a name string.
    if (const auto* o = c.Get<mg::CustomEventItem>("CustomEventItem", SOAP_TYPE_XavoVorunManagementService_CustomEventItem)) {
        c.Eq(o->eventId, 3000000223u, "o->eventId");
        c.Eq(o->name, "CustomEventItem.name.224", "o->name");
    }
    // CustomEventList holds values; its one element is 225 and 226.
    if (const auto* o = c.Get<mg::CustomEventList>("CustomEventList", SOAP_TYPE_XavoVorunManagementService_CustomEventList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].eventId, 3000000225u, "o->item[0].eventId");
        c.Eq(o->item[0].name, "CustomEventItem.name.226", "o->item[0].name");
        }
    }
    // DeviceCustomEventItem pairs a 64-bit deviceId (227) with one custom event at 228 and 229.
    if (const auto* o = c.Get<mg::DeviceCustomEventItem>("DeviceCustomEventItem", SOAP_TYPE_XavoVorunManagementService_DeviceCustomEventItem)) {
        c.Eq(o->deviceId, 5000000227ull, "o->deviceId");
        c.Size(o->customEventList.item.size(), 1, "o->customEventList.item");
        if (o->customEventList.item.size() > 0) {
        c.Eq(o->customEventList.item[0].eventId, 3000000228u, "o->customEventList.item[0].eventId");
        c.Eq(o->customEventList.item[0].name, "CustomEventItem.name.229", "o->customEventList.item[0].name");
        }
    }
    // DeviceCustomEventList holds values; the listed device's event list is empty.
    if (const auto* o = c.Get<mg::DeviceCustomEventList>("DeviceCustomEventList", SOAP_TYPE_XavoVorunManagementService_DeviceCustomEventList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].deviceId, 5000000230ull, "o->item[0].deviceId");
        c.Size(o->item[0].customEventList.item.size(), 0, "o->item[0].customEventList.item");
        }
    }
    // triggerCondition is embedded in ConfigCustomEventItem, so at top level its compareList is
    // filled, with values -6000000240 and 3000000241.
    if (const auto* o = c.Get<mg::ConfigCustomEventItem>("ConfigCustomEventItem", SOAP_TYPE_XavoVorunManagementService_ConfigCustomEventItem)) {
        c.Eq(o->eventId, 3000000231u, "o->eventId");
        c.Eq(o->name, "CustomEventItem.name.232", "o->name");
        c.Eq(o->info, "ConfigCustomEventItem.info.233", "o->info");
        c.Eq(o->triggerCondition.type, 3000000234u, "o->triggerCondition.type");
        c.Eq(o->triggerCondition.keyword, "CustomEventTriggerCondition.keyword.235", "o->triggerCondition.keyword");
        c.Eq(o->triggerCondition.matchCase, true, "o->triggerCondition.matchCase");
        c.Eq(o->triggerCondition.matchWholeWord, true, "o->triggerCondition.matchWholeWord");
        c.Eq(o->triggerCondition.textAdvance, 3000000238u, "o->triggerCondition.textAdvance");
        c.Eq(o->triggerCondition.prefix, "CustomEventTriggerCondition.prefix.239", "o->triggerCondition.prefix");
        c.Size(o->triggerCondition.compareList.item.size(), 1, "o->triggerCondition.compareList.item");
        if (o->triggerCondition.compareList.item.size() > 0) {
        c.Eq(o->triggerCondition.compareList.item[0].value, -6000000240ll, "o->triggerCondition.compareList.item[0].value");
        c.Eq(o->triggerCondition.compareList.item[0].compare, 3000000241u, "o->triggerCondition.compareList.item[0].compare");
        }
        c.Eq(o->triggerCondition.postfix, "CustomEventTriggerCondition.postfix.242", "o->triggerCondition.postfix");
        c.Eq(o->triggerCondition.numberAdvance, 3000000243u, "o->triggerCondition.numberAdvance");
        c.Eq(o->triggerCondition.count, 5000000244ull, "o->triggerCondition.count");
        c.Eq(o->triggerCondition.countPeriodType, 3000000245u, "o->triggerCondition.countPeriodType");
        c.Eq(o->triggerCondition.transactionAmount, 5000000246ull, "o->triggerCondition.transactionAmount");
        c.Eq(o->triggerCondition.countPeriod, 5000000247ull, "o->triggerCondition.countPeriod");
    }
    // Inside the listed ConfigCustomEventItem the embedded triggerCondition is still filled, 251
    // to 262, but its compareList is empty because a structure list inside a list element holds
    // nothing.
    if (const auto* o = c.Get<mg::ConfigCustomEventList>("ConfigCustomEventList", SOAP_TYPE_XavoVorunManagementService_ConfigCustomEventList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].eventId, 3000000248u, "o->item[0].eventId");
        c.Eq(o->item[0].name, "CustomEventItem.name.249", "o->item[0].name");
        c.Eq(o->item[0].info, "ConfigCustomEventItem.info.250", "o->item[0].info");
        c.Eq(o->item[0].triggerCondition.type, 3000000251u, "o->item[0].triggerCondition.type");
        c.Eq(o->item[0].triggerCondition.keyword, "CustomEventTriggerCondition.keyword.252", "o->item[0].triggerCondition.keyword");
        c.Eq(o->item[0].triggerCondition.matchCase, true, "o->item[0].triggerCondition.matchCase");
        c.Eq(o->item[0].triggerCondition.matchWholeWord, true, "o->item[0].triggerCondition.matchWholeWord");
        c.Eq(o->item[0].triggerCondition.textAdvance, 3000000255u, "o->item[0].triggerCondition.textAdvance");
        c.Eq(o->item[0].triggerCondition.prefix, "CustomEventTriggerCondition.prefix.256", "o->item[0].triggerCondition.prefix");
        c.Size(o->item[0].triggerCondition.compareList.item.size(), 0, "o->item[0].triggerCondition.compareList.item");
        c.Eq(o->item[0].triggerCondition.postfix, "CustomEventTriggerCondition.postfix.257", "o->item[0].triggerCondition.postfix");
        c.Eq(o->item[0].triggerCondition.numberAdvance, 3000000258u, "o->item[0].triggerCondition.numberAdvance");
        c.Eq(o->item[0].triggerCondition.count, 5000000259ull, "o->item[0].triggerCondition.count");
        c.Eq(o->item[0].triggerCondition.countPeriodType, 3000000260u, "o->item[0].triggerCondition.countPeriodType");
        c.Eq(o->item[0].triggerCondition.transactionAmount, 5000000261ull, "o->item[0].triggerCondition.transactionAmount");
        c.Eq(o->item[0].triggerCondition.countPeriod, 5000000262ull, "o->item[0].triggerCondition.countPeriod");
        }
    }
    // DeviceConfigCustomEventItem pairs a 64-bit deviceId (263) with one config custom event; the
    // compareList inside it is empty since it sits in a list.
    if (const auto* o = c.Get<mg::DeviceConfigCustomEventItem>("DeviceConfigCustomEventItem", SOAP_TYPE_XavoVorunManagementService_DeviceConfigCustomEventItem)) {
        c.Eq(o->deviceId, 5000000263ull, "o->deviceId");
        c.Size(o->configCustomEventList.item.size(), 1, "o->configCustomEventList.item");
        if (o->configCustomEventList.item.size() > 0) {
        c.Eq(o->configCustomEventList.item[0].eventId, 3000000264u, "o->configCustomEventList.item[0].eventId");
        c.Eq(o->configCustomEventList.item[0].name, "CustomEventItem.name.265", "o->configCustomEventList.item[0].name");
        c.Eq(o->configCustomEventList.item[0].info, "ConfigCustomEventItem.info.266", "o->configCustomEventList.item[0].info");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.type, 3000000267u, "o->configCustomEventList.item[0].triggerCondition.type");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.keyword, "CustomEventTriggerCondition.keyword.268", "o->configCustomEventList.item[0].triggerCondition.keyword");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.matchCase, true, "o->configCustomEventList.item[0].triggerCondition.matchCase");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.matchWholeWord, true, "o->configCustomEventList.item[0].triggerCondition.matchWholeWord");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.textAdvance, 3000000271u, "o->configCustomEventList.item[0].triggerCondition.textAdvance");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.prefix, "CustomEventTriggerCondition.prefix.272", "o->configCustomEventList.item[0].triggerCondition.prefix");
        c.Size(o->configCustomEventList.item[0].triggerCondition.compareList.item.size(), 0, "o->configCustomEventList.item[0].triggerCondition.compareList.item");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.postfix, "CustomEventTriggerCondition.postfix.273", "o->configCustomEventList.item[0].triggerCondition.postfix");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.numberAdvance, 3000000274u, "o->configCustomEventList.item[0].triggerCondition.numberAdvance");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.count, 5000000275ull, "o->configCustomEventList.item[0].triggerCondition.count");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.countPeriodType, 3000000276u, "o->configCustomEventList.item[0].triggerCondition.countPeriodType");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.transactionAmount, 5000000277ull, "o->configCustomEventList.item[0].triggerCondition.transactionAmount");
        c.Eq(o->configCustomEventList.item[0].triggerCondition.countPeriod, 5000000278ull, "o->configCustomEventList.item[0].triggerCondition.countPeriod");
        }
    }
    // DeviceConfigCustomEventList holds values; the listed device's config event list is empty.
    if (const auto* o = c.Get<mg::DeviceConfigCustomEventList>("DeviceConfigCustomEventList", SOAP_TYPE_XavoVorunManagementService_DeviceConfigCustomEventList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].deviceId, 5000000279ull, "o->item[0].deviceId");
        c.Size(o->item[0].configCustomEventList.item.size(), 0, "o->item[0].configCustomEventList.item");
        }
    }
    // EdgeEventItem holds eventId, name and an active flag at 282.
    if (const auto* o = c.Get<mg::EdgeEventItem>("EdgeEventItem", SOAP_TYPE_XavoVorunManagementService_EdgeEventItem)) {
        c.Eq(o->eventId, 3000000280u, "o->eventId");
        c.Eq(o->name, "EdgeEventItem.name.281", "o->name");
        c.Eq(o->active, true, "o->active");
    }
    // EdgeEventList holds values; its one element is 283 to 285.
    if (const auto* o = c.Get<mg::EdgeEventList>("EdgeEventList", SOAP_TYPE_XavoVorunManagementService_EdgeEventList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].eventId, 3000000283u, "o->item[0].eventId");
        c.Eq(o->item[0].name, "EdgeEventItem.name.284", "o->item[0].name");
        c.Eq(o->item[0].active, true, "o->item[0].active");
        }
    }
    // DeviceEdgeEventItem pairs a 64-bit deviceId (286) with one edge event at 287 to 289.
    if (const auto* o = c.Get<mg::DeviceEdgeEventItem>("DeviceEdgeEventItem", SOAP_TYPE_XavoVorunManagementService_DeviceEdgeEventItem)) {
        c.Eq(o->deviceId, 5000000286ull, "o->deviceId");
        c.Size(o->edgeEventList.item.size(), 1, "o->edgeEventList.item");
        if (o->edgeEventList.item.size() > 0) {
        c.Eq(o->edgeEventList.item[0].eventId, 3000000287u, "o->edgeEventList.item[0].eventId");
        c.Eq(o->edgeEventList.item[0].name, "EdgeEventItem.name.288", "o->edgeEventList.item[0].name");
        c.Eq(o->edgeEventList.item[0].active, true, "o->edgeEventList.item[0].active");
        }
    }
    // DeviceEdgeEventList holds values; the listed device's edge event list is empty, and 290 is
    // the last serial of this function.
    if (const auto* o = c.Get<mg::DeviceEdgeEventList>("DeviceEdgeEventList", SOAP_TYPE_XavoVorunManagementService_DeviceEdgeEventList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].deviceId, 5000000290ull, "o->item[0].deviceId");
        c.Size(o->item[0].edgeEventList.item.size(), 0, "o->item[0].edgeEventList.item");
        }
    }
}

// Checks the matrix, user group, user, password, bit-stream access, role and client-defined data
// types. Serials restart at 1 and end at 127.
void CheckSchemaUsers(SchemaChecker& c)
{
    // Zadaza holds the SysConfigBasicDetailItem trio, defaultDataType compared against 132, ip,
    // port, monitorNumbers, an isShowInfo flag at 8, infoMask at 9 and a Literal XML member.
    if (const auto* o = c.Get<mg::Zadaza>("Zadaza", SOAP_TYPE_XavoVorunManagementService_Zadaza)) {
        c.Eq(o->id, 5000000001ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.2", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.3", "o->name");
        c.Eq(o->defaultDataType, 132, "o->defaultDataType");
        c.Eq(o->ip, "Zadaza.ip.5", "o->ip");
        c.Eq(o->port, 3000000006u, "o->port");
        c.Eq(o->monitorNumbers, 3000000007u, "o->monitorNumbers");
        c.Eq(o->isShowInfo, true, "o->isShowInfo");
        c.Eq(o->infoMask, 3000000009u, "o->infoMask");
        // The XML member occupies slot 10 but its text ends in .9, the serial of infoMask before
        // it; MatrixList starts at 11.
        c.Literal(o->parameterXMLString, "Zadaza.parameterXMLString.9", "o->parameterXMLString");
    }
    // MatrixList holds pointers to the Zadaza shape, 11 to 20, with defaultDataType compared
    // against 142.
    if (const auto* o = c.Get<mg::MatrixList>("MatrixList", SOAP_TYPE_XavoVorunManagementService_MatrixList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 5000000011ull, "o->item[0]->id");
        c.Eq(o->item[0]->info, "SysConfigBasicDetailItem.info.12", "o->item[0]->info");
        c.Eq(o->item[0]->name, "SysConfigBasicDetailItem.name.13", "o->item[0]->name");
        c.Eq(o->item[0]->defaultDataType, 142, "o->item[0]->defaultDataType");
        c.Eq(o->item[0]->ip, "Zadaza.ip.15", "o->item[0]->ip");
        c.Eq(o->item[0]->port, 3000000016u, "o->item[0]->port");
        c.Eq(o->item[0]->monitorNumbers, 3000000017u, "o->item[0]->monitorNumbers");
        c.Eq(o->item[0]->isShowInfo, true, "o->item[0]->isShowInfo");
        c.Eq(o->item[0]->infoMask, 3000000019u, "o->item[0]->infoMask");
        c.Literal(o->item[0]->parameterXMLString, "Zadaza.parameterXMLString.19", "o->item[0]->parameterXMLString");
        }
    }
    // UserGroup holds the common trio, enable and isLogOnSchedule flags (25, 26), one attributed
    // logon schedule (27, 28) and a 64-bit roleId at 29.
    if (const auto* o = c.Get<mg::UserGroup>("UserGroup", SOAP_TYPE_XavoVorunManagementService_UserGroup)) {
        c.Eq(o->id, 5000000021ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.22", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.23", "o->name");
        c.Eq(o->defaultDataType, 152, "o->defaultDataType");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->isLogOnSchedule, true, "o->isLogOnSchedule");
        c.Size(o->logonSchedules.item.size(), 1, "o->logonSchedules.item");
        if (o->logonSchedules.item.size() > 0) {
        c.Eq(o->logonSchedules.item[0].scheduleId, 5000000027ull, "o->logonSchedules.item[0].scheduleId");
        c.Eq(o->logonSchedules.item[0].attribute, 3000000028u, "o->logonSchedules.item[0].attribute");
        }
        c.Eq(o->roleId, 5000000029ull, "o->roleId");
    }
    // UserGroupList holds pointers; the listed group's logonSchedules is empty and its roleId is
    // 36.
    if (const auto* o = c.Get<mg::UserGroupList>("UserGroupList", SOAP_TYPE_XavoVorunManagementService_UserGroupList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 5000000030ull, "o->item[0]->id");
        c.Eq(o->item[0]->info, "SysConfigBasicDetailItem.info.31", "o->item[0]->info");
        c.Eq(o->item[0]->name, "SysConfigBasicDetailItem.name.32", "o->item[0]->name");
        c.Eq(o->item[0]->defaultDataType, 161, "o->item[0]->defaultDataType");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->isLogOnSchedule, true, "o->item[0]->isLogOnSchedule");
        c.Size(o->item[0]->logonSchedules.item.size(), 0, "o->item[0]->logonSchedules.item");
        c.Eq(o->item[0]->roleId, 5000000036ull, "o->item[0]->roleId");
        }
    }
    // GroupMappingListItem pairs a 64-bit groupId (37) with a plain list of two 64-bit user ids,
    // 38 and 39.
    if (const auto* o = c.Get<mg::GroupMappingListItem>("GroupMappingListItem", SOAP_TYPE_XavoVorunManagementService_GroupMappingListItem)) {
        c.Eq(o->groupId, 5000000037ull, "o->groupId");
        c.Size(o->userIdList.id.size(), 2, "o->userIdList.id");
        if (o->userIdList.id.size() > 0) c.Eq(o->userIdList.id[0], 5000000038ull, "o->userIdList.id[0]");
        if (o->userIdList.id.size() > 1) c.Eq(o->userIdList.id[1], 5000000039ull, "o->userIdList.id[1]");
    }
    // UserGroupMappingList holds pointers; the listed mapping's user id list keeps its two plain
    // entries, 41 and 42.
    if (const auto* o = c.Get<mg::UserGroupMappingList>("UserGroupMappingList", SOAP_TYPE_XavoVorunManagementService_UserGroupMappingList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->groupId, 5000000040ull, "o->item[0]->groupId");
        c.Size(o->item[0]->userIdList.id.size(), 2, "o->item[0]->userIdList.id");
        if (o->item[0]->userIdList.id.size() > 0) c.Eq(o->item[0]->userIdList.id[0], 5000000041ull, "o->item[0]->userIdList.id[0]");
        if (o->item[0]->userIdList.id.size() > 1) c.Eq(o->item[0]->userIdList.id[1], 5000000042ull, "o->item[0]->userIdList.id[1]");
        }
    }
    // User holds the common trio, enable, password, isSameAsUserGroup, whichUserGroup (64-bit),
    // isLogOnSchedule, one logon schedule, roleId, two more flags and secondPassword at 57.
    if (const auto* o = c.Get<mg::User>("User", SOAP_TYPE_XavoVorunManagementService_User)) {
        c.Eq(o->id, 5000000043ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.44", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.45", "o->name");
        c.Eq(o->defaultDataType, 174, "o->defaultDataType");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->password, "User.password.48", "o->password");
        c.Eq(o->isSameAsUserGroup, true, "o->isSameAsUserGroup");
        c.Eq(o->whichUserGroup, 5000000050ull, "o->whichUserGroup");
        c.Eq(o->isLogOnSchedule, true, "o->isLogOnSchedule");
        c.Size(o->logonSchedules.item.size(), 1, "o->logonSchedules.item");
        if (o->logonSchedules.item.size() > 0) {
        c.Eq(o->logonSchedules.item[0].scheduleId, 5000000052ull, "o->logonSchedules.item[0].scheduleId");
        c.Eq(o->logonSchedules.item[0].attribute, 3000000053u, "o->logonSchedules.item[0].attribute");
        }
        c.Eq(o->roleId, 5000000054ull, "o->roleId");
        c.Eq(o->isExpireInFewDays, true, "o->isExpireInFewDays");
        c.Eq(o->isDualPassword, true, "o->isDualPassword");
        c.Eq(o->secondPassword, "User.secondPassword.57", "o->secondPassword");
    }
    // UserList holds pointers; the listed user's logonSchedules is empty, and its remaining leaves
    // run 58 to 70.
    if (const auto* o = c.Get<mg::UserList>("UserList", SOAP_TYPE_XavoVorunManagementService_UserList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 5000000058ull, "o->item[0]->id");
        c.Eq(o->item[0]->info, "SysConfigBasicDetailItem.info.59", "o->item[0]->info");
        c.Eq(o->item[0]->name, "SysConfigBasicDetailItem.name.60", "o->item[0]->name");
        c.Eq(o->item[0]->defaultDataType, 189, "o->item[0]->defaultDataType");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->password, "User.password.63", "o->item[0]->password");
        c.Eq(o->item[0]->isSameAsUserGroup, true, "o->item[0]->isSameAsUserGroup");
        c.Eq(o->item[0]->whichUserGroup, 5000000065ull, "o->item[0]->whichUserGroup");
        c.Eq(o->item[0]->isLogOnSchedule, true, "o->item[0]->isLogOnSchedule");
        c.Size(o->item[0]->logonSchedules.item.size(), 0, "o->item[0]->logonSchedules.item");
        c.Eq(o->item[0]->roleId, 5000000067ull, "o->item[0]->roleId");
        c.Eq(o->item[0]->isExpireInFewDays, true, "o->item[0]->isExpireInFewDays");
        c.Eq(o->item[0]->isDualPassword, true, "o->item[0]->isDualPassword");
        c.Eq(o->item[0]->secondPassword, "User.secondPassword.70", "o->item[0]->secondPassword");
        }
    }
    // PasswordModifyItem holds a 64-bit userId (71) and the old and new password strings, 72 and
    // 73.
    if (const auto* o = c.Get<mg::PasswordModifyItem>("PasswordModifyItem", SOAP_TYPE_XavoVorunManagementService_PasswordModifyItem)) {
        c.Eq(o->userId, 5000000071ull, "o->userId");
        c.Eq(o->oldPassword, "PasswordModifyItem.oldPassword.72", "o->oldPassword");
        c.Eq(o->newPassword, "PasswordModifyItem.newPassword.73", "o->newPassword");
    }
    // PasswordModifyList holds values; its one element is 74 to 76.
    if (const auto* o = c.Get<mg::PasswordModifyList>("PasswordModifyList", SOAP_TYPE_XavoVorunManagementService_PasswordModifyList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].userId, 5000000074ull, "o->item[0].userId");
        c.Eq(o->item[0].oldPassword, "PasswordModifyItem.oldPassword.75", "o->item[0].oldPassword");
        c.Eq(o->item[0].newPassword, "PasswordModifyItem.newPassword.76", "o->item[0].newPassword");
        }
    }
    // BitCodes' list is named bit, not item, and holds two unsigned values, 77 and 78.
    if (const auto* o = c.Get<mg::BitCodes>("BitCodes", SOAP_TYPE_XavoVorunManagementService_BitCodes)) {
        c.Size(o->bit.size(), 2, "o->bit");
        if (o->bit.size() > 0) c.Eq(o->bit[0], 3000000077u, "o->bit[0]");
        if (o->bit.size() > 1) c.Eq(o->bit[1], 3000000078u, "o->bit[1]");
    }
    // Table's type is compared against 50079, fifty thousand plus its serial, the base used for
    // the integer Type-like members of this set; then a two-entry bitCodes and a defaultBits
    // string.
    if (const auto* o = c.Get<mg::Table>("Table", SOAP_TYPE_XavoVorunManagementService_Table)) {
        c.Eq(o->type, 50079, "o->type");
        c.Size(o->bitCodes.bit.size(), 2, "o->bitCodes.bit");
        if (o->bitCodes.bit.size() > 0) c.Eq(o->bitCodes.bit[0], 3000000080u, "o->bitCodes.bit[0]");
        if (o->bitCodes.bit.size() > 1) c.Eq(o->bitCodes.bit[1], 3000000081u, "o->bitCodes.bit[1]");
        c.Eq(o->defaultBits, "Table.defaultBits.82", "o->defaultBits");
    }
    // ItemForDefaultBitStream's member is spelled Type with a capital letter, compared against
    // 50083, followed by a bits string.
    if (const auto* o = c.Get<mg::ItemForDefaultBitStream>("ItemForDefaultBitStream", SOAP_TYPE_XavoVorunManagementService_ItemForDefaultBitStream)) {
        c.Eq(o->Type, 50083, "o->Type");
        c.Eq(o->bits, "ItemForDefaultBitStream.bits.84", "o->bits");
    }
    // ItemForBitStream uses a capitalised Id, a 64-bit value (85), and a bits string at 86.
    if (const auto* o = c.Get<mg::ItemForBitStream>("ItemForBitStream", SOAP_TYPE_XavoVorunManagementService_ItemForBitStream)) {
        c.Eq(o->Id, 5000000085ull, "o->Id");
        c.Eq(o->bits, "ItemForBitStream.bits.86", "o->bits");
    }
    // DeviceListForBitStream holds pointers to ItemForBitStream; its one element is 87 and 88.
    if (const auto* o = c.Get<mg::DeviceListForBitStream>("DeviceListForBitStream", SOAP_TYPE_XavoVorunManagementService_DeviceListForBitStream)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->Id, 5000000087ull, "o->item[0]->Id");
        c.Eq(o->item[0]->bits, "ItemForBitStream.bits.88", "o->item[0]->bits");
        }
    }
    // ServerItemForBitStream's deviceList is a pointer: at top level it must be set and point to
    // an empty list.
    if (const auto* o = c.Get<mg::ServerItemForBitStream>("ServerItemForBitStream", SOAP_TYPE_XavoVorunManagementService_ServerItemForBitStream)) {
        c.Eq(o->Type, 50089, "o->Type");
        c.Eq(o->Id, 5000000090ull, "o->Id");
        c.Eq(o->bits, "ServerItemForBitStream.bits.91", "o->bits");
        c.Ptr(o->deviceList, "o->deviceList");
        if (o->deviceList) {
        c.Size(o->deviceList->item.size(), 0, "o->deviceList->item");
        }
    }
    // ServerListForBitStream holds pointers; inside the listed server, deviceList must be unset
    // rather than set to an empty list.
    if (const auto* o = c.Get<mg::ServerListForBitStream>("ServerListForBitStream", SOAP_TYPE_XavoVorunManagementService_ServerListForBitStream)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->Type, 50092, "o->item[0]->Type");
        c.Eq(o->item[0]->Id, 5000000093ull, "o->item[0]->Id");
        c.Eq(o->item[0]->bits, "ServerItemForBitStream.bits.94", "o->item[0]->bits");
        c.Null(o->item[0]->deviceList, "o->item[0]->deviceList");
        }
    }
    // DefaultDeviceAccessBitStreamList holds pointers to ItemForDefaultBitStream; its one element
    // has Type 50095.
    if (const auto* o = c.Get<mg::DefaultDeviceAccessBitStreamList>("DefaultDeviceAccessBitStreamList", SOAP_TYPE_XavoVorunManagementService_DefaultDeviceAccessBitStreamList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->Type, 50095, "o->item[0]->Type");
        c.Eq(o->item[0]->bits, "ItemForDefaultBitStream.bits.96", "o->item[0]->bits");
        }
    }
    // Role holds the common trio, a flag, a 64-bit default view profile id, four unsigned
    // priorities, a playback limit pair, an access bit-stream string, a one-element default access
    // list and a serverList pointer.
    if (const auto* o = c.Get<mg::Role>("Role", SOAP_TYPE_XavoVorunManagementService_Role)) {
        c.Eq(o->id, 5000000097ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.98", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.99", "o->name");
        c.Eq(o->defaultDataType, 228, "o->defaultDataType");
        c.Eq(o->isAutoConnectMatrixServer, true, "o->isAutoConnectMatrixServer");
        c.Eq(o->defaultViewProfileId, 5000000102ull, "o->defaultViewProfileId");
        c.Eq(o->priorityPTZ, 3000000103u, "o->priorityPTZ");
        c.Eq(o->priorityTalk, 3000000104u, "o->priorityTalk");
        c.Eq(o->priorityView, 3000000105u, "o->priorityView");
        c.Eq(o->priorityMatrix, 3000000106u, "o->priorityMatrix");
        c.Eq(o->applyPlaybackTimeLimit, true, "o->applyPlaybackTimeLimit");
        c.Eq(o->playbackTimeLimit, 5000000108ull, "o->playbackTimeLimit");
        c.Eq(o->generalItemAccessBitStream, "Role.generalItemAccessBitStream.109", "o->generalItemAccessBitStream");
        c.Size(o->defaultDeviceAccessBitStreamList.item.size(), 1, "o->defaultDeviceAccessBitStreamList.item");
        if (o->defaultDeviceAccessBitStreamList.item.size() > 0) {
        c.Eq(o->defaultDeviceAccessBitStreamList.item[0]->Type, 50110, "o->defaultDeviceAccessBitStreamList.item[0]->Type");
        c.Eq(o->defaultDeviceAccessBitStreamList.item[0]->bits, "ItemForDefaultBitStream.bits.111", "o->defaultDeviceAccessBitStreamList.item[0]->bits");
        }
        // At top level serverList must be set and empty, the same pattern as
        // ServerItemForBitStream's deviceList.
        c.Ptr(o->serverList, "o->serverList");
        if (o->serverList) {
        c.Size(o->serverList->item.size(), 0, "o->serverList->item");
        }
    }
    // RoleList holds pointers; the listed role's default access list is empty and its serverList
    // must be unset.
    if (const auto* o = c.Get<mg::RoleList>("RoleList", SOAP_TYPE_XavoVorunManagementService_RoleList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 5000000112ull, "o->item[0]->id");
        c.Eq(o->item[0]->info, "SysConfigBasicDetailItem.info.113", "o->item[0]->info");
        c.Eq(o->item[0]->name, "SysConfigBasicDetailItem.name.114", "o->item[0]->name");
        c.Eq(o->item[0]->defaultDataType, 243, "o->item[0]->defaultDataType");
        c.Eq(o->item[0]->isAutoConnectMatrixServer, true, "o->item[0]->isAutoConnectMatrixServer");
        c.Eq(o->item[0]->defaultViewProfileId, 5000000117ull, "o->item[0]->defaultViewProfileId");
        c.Eq(o->item[0]->priorityPTZ, 3000000118u, "o->item[0]->priorityPTZ");
        c.Eq(o->item[0]->priorityTalk, 3000000119u, "o->item[0]->priorityTalk");
        c.Eq(o->item[0]->priorityView, 3000000120u, "o->item[0]->priorityView");
        c.Eq(o->item[0]->priorityMatrix, 3000000121u, "o->item[0]->priorityMatrix");
        c.Eq(o->item[0]->applyPlaybackTimeLimit, true, "o->item[0]->applyPlaybackTimeLimit");
        c.Eq(o->item[0]->playbackTimeLimit, 5000000123ull, "o->item[0]->playbackTimeLimit");
        c.Eq(o->item[0]->generalItemAccessBitStream, "Role.generalItemAccessBitStream.124", "o->item[0]->generalItemAccessBitStream");
        c.Size(o->item[0]->defaultDeviceAccessBitStreamList.item.size(), 0, "o->item[0]->defaultDeviceAccessBitStreamList.item");
        c.Null(o->item[0]->serverList, "o->item[0]->serverList");
        }
    }
    // name is compared with Eq and stringXMLData with Literal, and both texts end in .125 although
    // the XML member takes slot 126.
    if (const auto* o = c.Get<mg::ClientDefinedDataItem>("ClientDefinedDataItem", SOAP_TYPE_XavoVorunManagementService_ClientDefinedDataItem)) {
        c.Eq(o->name, "ClientDefinedDataItem.name.125", "o->name");
        c.Literal(o->stringXMLData, "ClientDefinedDataItem.stringXMLData.125", "o->stringXMLData");
    }
    // ClientDefinedDataList holds values; both texts of its one element end in .127, and 127 is
    // the last serial of this function.
    if (const auto* o = c.Get<mg::ClientDefinedDataList>("ClientDefinedDataList", SOAP_TYPE_XavoVorunManagementService_ClientDefinedDataList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].name, "ClientDefinedDataItem.name.127", "o->item[0].name");
        c.Literal(o->item[0].stringXMLData, "ClientDefinedDataItem.stringXMLData.127", "o->item[0].stringXMLData");
        }
    }
}

// Checks the server address book, OEM code, managed server, mail, client status, address book and
// failover group types. Serials restart at 1 and end at 90.
void CheckSchemaAddressBooks(SchemaChecker& c)
{
    // ServerAddressBookItem holds strings and two unsigned ports, with enable at serial 2 between
    // oemString.1 and wanAddress.3.
    if (const auto* o = c.Get<mg::ServerAddressBookItem>("ServerAddressBookItem", SOAP_TYPE_XavoVorunManagementService_ServerAddressBookItem)) {
        c.Eq(o->oemString, "ServerAddressBookItem.oemString.1", "o->oemString");
        // enable expects false here, unlike most flags in these fixtures, so this check fails if
        // the flag is read as true or left true by default.
        c.Eq(o->enable, false, "o->enable");
        c.Eq(o->wanAddress, "ServerAddressBookItem.wanAddress.3", "o->wanAddress");
        c.Eq(o->wanPort, 3000000004u, "o->wanPort");
        c.Eq(o->lanAddress, "ServerAddressBookItem.lanAddress.5", "o->lanAddress");
        c.Eq(o->lanPort, 3000000006u, "o->lanPort");
        c.Eq(o->account, "ServerAddressBookItem.account.7", "o->account");
        c.Eq(o->password, "ServerAddressBookItem.password.8", "o->password");
        c.Eq(o->secondPassword, "ServerAddressBookItem.secondPassword.9", "o->secondPassword");
        c.Eq(o->name, "ServerAddressBookItem.name.10", "o->name");
    }
    // ServerAddressBook holds values; its one element repeats the item shape at 11 to 20, with
    // enable again false.
    if (const auto* o = c.Get<mg::ServerAddressBook>("ServerAddressBook", SOAP_TYPE_XavoVorunManagementService_ServerAddressBook)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].oemString, "ServerAddressBookItem.oemString.11", "o->item[0].oemString");
        c.Eq(o->item[0].enable, false, "o->item[0].enable");
        c.Eq(o->item[0].wanAddress, "ServerAddressBookItem.wanAddress.13", "o->item[0].wanAddress");
        c.Eq(o->item[0].wanPort, 3000000014u, "o->item[0].wanPort");
        c.Eq(o->item[0].lanAddress, "ServerAddressBookItem.lanAddress.15", "o->item[0].lanAddress");
        c.Eq(o->item[0].lanPort, 3000000016u, "o->item[0].lanPort");
        c.Eq(o->item[0].account, "ServerAddressBookItem.account.17", "o->item[0].account");
        c.Eq(o->item[0].password, "ServerAddressBookItem.password.18", "o->item[0].password");
        c.Eq(o->item[0].secondPassword, "ServerAddressBookItem.secondPassword.19", "o->item[0].secondPassword");
        c.Eq(o->item[0].name, "ServerAddressBookItem.name.20", "o->item[0].name");
        }
    }
    // UserServerAddressBookItem holds a 64-bit id (21) and a serverAddressBook pointer that must
    // be set and point to an empty book.
    if (const auto* o = c.Get<mg::UserServerAddressBookItem>("UserServerAddressBookItem", SOAP_TYPE_XavoVorunManagementService_UserServerAddressBookItem)) {
        c.Eq(o->id, 5000000021ull, "o->id");
        c.Ptr(o->serverAddressBook, "o->serverAddressBook");
        if (o->serverAddressBook) {
        c.Size(o->serverAddressBook->item.size(), 0, "o->serverAddressBook->item");
        }
    }
    // UserServerAddressBookList holds pointers; inside the listed item, serverAddressBook must be
    // unset.
    if (const auto* o = c.Get<mg::UserServerAddressBookList>("UserServerAddressBookList", SOAP_TYPE_XavoVorunManagementService_UserServerAddressBookList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 5000000022ull, "o->item[0]->id");
        c.Null(o->item[0]->serverAddressBook, "o->item[0]->serverAddressBook");
        }
    }
    // OEMStringCodeList's list is named code and holds two strings, 23 and 24.
    if (const auto* o = c.Get<mg::OEMStringCodeList>("OEMStringCodeList", SOAP_TYPE_XavoVorunManagementService_OEMStringCodeList)) {
        c.Size(o->code.size(), 2, "o->code");
        if (o->code.size() > 0) c.Eq(o->code[0], "OEMStringCodeList.code.23", "o->code[0]");
        if (o->code.size() > 1) c.Eq(o->code[1], "OEMStringCodeList.code.24", "o->code[1]");
    }
    // ManageServer holds every ServerEntity member, with serverVersion keeping the ServerEntity
    // prefix, at 25 to 47, and adds webPort at 48.
    if (const auto* o = c.Get<mg::ManageServer>("ManageServer", SOAP_TYPE_XavoVorunManagementService_ManageServer)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000025ull, "*o->parentId");
        c.Eq(o->id, 5000000026ull, "o->id");
        c.Eq(o->name, "Entity.name.27", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.29", "o->info");
        c.Eq(o->uiOrder, 3000000030u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.31", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000032u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.33", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000034u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.35", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000036u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.37", "o->interfaceList.item[0].mac");
        }
        c.Eq(o->timeZone.areaCode, -100038, "o->timeZone.areaCode");
        c.Eq(o->timeZone.dst, -100039, "o->timeZone.dst");
        c.Eq(o->totalVolumeSize, 5000000040ull, "o->totalVolumeSize");
        c.Eq(o->serveMode, 3000000041u, "o->serveMode");
        c.Eq(o->serverVersion, "ServerEntity.serverVersion.42", "o->serverVersion");
        c.Eq(o->hasRedundantPower, true, "o->hasRedundantPower");
        c.Eq(o->configCompatibility, 3000000044u, "o->configCompatibility");
        c.Eq(o->osPlatform, 3000000045u, "o->osPlatform");
        c.Eq(o->hwPlatform, 3000000046u, "o->hwPlatform");
        c.Eq(o->hwPlatform_addtion_info_1, 3000000047u, "o->hwPlatform_addtion_info_1");
        c.Eq(o->webPort, 3000000048u, "o->webPort");
    }
    // ManageServerBasicConfigItem checks the six Entity members and serveMode, 49 to 55.
    if (const auto* o = c.Get<mg::ManageServerBasicConfigItem>("ManageServerBasicConfigItem", SOAP_TYPE_XavoVorunManagementService_ManageServerBasicConfigItem)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000049ull, "*o->parentId");
        c.Eq(o->id, 5000000050ull, "o->id");
        c.Eq(o->name, "Entity.name.51", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.53", "o->info");
        c.Eq(o->uiOrder, 3000000054u, "o->uiOrder");
        c.Eq(o->serveMode, 3000000055u, "o->serveMode");
    }
    // EMailSetting holds connection and message strings, an unsigned port, securityMode compared
    // against 191, and the enableSMTPAuthenticaton flag at 64.
    if (const auto* o = c.Get<mg::EMailSetting>("EMailSetting", SOAP_TYPE_XavoVorunManagementService_EMailSetting)) {
        c.Eq(o->smtp, "EMailSetting.smtp.56", "o->smtp");
        c.Eq(o->port, 3000000057u, "o->port");
        c.Eq(o->userName, "EMailSetting.userName.58", "o->userName");
        c.Eq(o->password, "EMailSetting.password.59", "o->password");
        c.Eq(o->sender, "EMailSetting.sender.60", "o->sender");
        c.Eq(o->subject, "EMailSetting.subject.61", "o->subject");
        c.Eq(o->content, "EMailSetting.content.62", "o->content");
        c.Eq(o->securityMode, 191, "o->securityMode");
        c.Eq(o->enableSMTPAuthenticaton, true, "o->enableSMTPAuthenticaton");
    }
    // ClientConnectStatusItem holds userName, ip, an unsigned appType (67) and appName.
    if (const auto* o = c.Get<mg::ClientConnectStatusItem>("ClientConnectStatusItem", SOAP_TYPE_XavoVorunManagementService_ClientConnectStatusItem)) {
        c.Eq(o->userName, "ClientConnectStatusItem.userName.65", "o->userName");
        c.Eq(o->ip, "ClientConnectStatusItem.ip.66", "o->ip");
        c.Eq(o->appType, 3000000067u, "o->appType");
        c.Eq(o->appName, "ClientConnectStatusItem.appName.68", "o->appName");
    }
    // ClientConnectStatus holds values; its one element is 69 to 72.
    if (const auto* o = c.Get<mg::ClientConnectStatus>("ClientConnectStatus", SOAP_TYPE_XavoVorunManagementService_ClientConnectStatus)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].userName, "ClientConnectStatusItem.userName.69", "o->item[0].userName");
        c.Eq(o->item[0].ip, "ClientConnectStatusItem.ip.70", "o->item[0].ip");
        c.Eq(o->item[0].appType, 3000000071u, "o->item[0].appType");
        c.Eq(o->item[0].appName, "ClientConnectStatusItem.appName.72", "o->item[0].appName");
        }
    }
    // AddressBookItem's Id is unsigned 32-bit (73), followed by name, email and phone strings.
    if (const auto* o = c.Get<mg::AddressBookItem>("AddressBookItem", SOAP_TYPE_XavoVorunManagementService_AddressBookItem)) {
        c.Eq(o->Id, 3000000073u, "o->Id");
        c.Eq(o->name, "AddressBookItem.name.74", "o->name");
        c.Eq(o->email, "AddressBookItem.email.75", "o->email");
        c.Eq(o->phone, "AddressBookItem.phone.76", "o->phone");
    }
    // AddressBook holds values; its one entry is 77 to 80.
    if (const auto* o = c.Get<mg::AddressBook>("AddressBook", SOAP_TYPE_XavoVorunManagementService_AddressBook)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].Id, 3000000077u, "o->item[0].Id");
        c.Eq(o->item[0].name, "AddressBookItem.name.78", "o->item[0].name");
        c.Eq(o->item[0].email, "AddressBookItem.email.79", "o->item[0].email");
        c.Eq(o->item[0].phone, "AddressBookItem.phone.80", "o->item[0].phone");
        }
    }
    // FailoverGroupItem holds an unsigned Id, a name, an isDefault flag at 83 and a plain list of
    // two 64-bit member server ids, 84 and 85.
    if (const auto* o = c.Get<mg::FailoverGroupItem>("FailoverGroupItem", SOAP_TYPE_XavoVorunManagementService_FailoverGroupItem)) {
        c.Eq(o->Id, 3000000081u, "o->Id");
        c.Eq(o->name, "FailoverGroupItem.name.82", "o->name");
        c.Eq(o->isDefault, true, "o->isDefault");
        c.Size(o->memberServerIdList.id.size(), 2, "o->memberServerIdList.id");
        if (o->memberServerIdList.id.size() > 0) c.Eq(o->memberServerIdList.id[0], 5000000084ull, "o->memberServerIdList.id[0]");
        if (o->memberServerIdList.id.size() > 1) c.Eq(o->memberServerIdList.id[1], 5000000085ull, "o->memberServerIdList.id[1]");
    }
    // FailoverGroupList holds values; the member server id list inside keeps both entries, 89 and
    // 90.
    if (const auto* o = c.Get<mg::FailoverGroupList>("FailoverGroupList", SOAP_TYPE_XavoVorunManagementService_FailoverGroupList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].Id, 3000000086u, "o->item[0].Id");
        c.Eq(o->item[0].name, "FailoverGroupItem.name.87", "o->item[0].name");
        c.Eq(o->item[0].isDefault, true, "o->item[0].isDefault");
        c.Size(o->item[0].memberServerIdList.id.size(), 2, "o->item[0].memberServerIdList.id");
        if (o->item[0].memberServerIdList.id.size() > 0) c.Eq(o->item[0].memberServerIdList.id[0], 5000000089ull, "o->item[0].memberServerIdList.id[0]");
        if (o->item[0].memberServerIdList.id.size() > 1) c.Eq(o->item[0].memberServerIdList.id[1], 5000000090ull, "o->item[0].memberServerIdList.id[1]");
        }
    }
}

// Checks the recording server, device, profile, IO, PTZ, backup, device model and camera
// association types. Serials restart at 1 and end at 313.
void CheckSchemaRecording(SchemaChecker& c)
{
    // RecordingServer holds the ServerEntity members (1 to 23), then devicePackVersion and five
    // unsigned connection and camera limits, 25 to 29.
    if (const auto* o = c.Get<mg::RecordingServer>("RecordingServer", SOAP_TYPE_XavoVorunManagementService_RecordingServer)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000001ull, "*o->parentId");
        c.Eq(o->id, 5000000002ull, "o->id");
        c.Eq(o->name, "Entity.name.3", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.5", "o->info");
        c.Eq(o->uiOrder, 3000000006u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.7", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000008u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.9", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000010u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.11", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000012u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.13", "o->interfaceList.item[0].mac");
        }
        c.Eq(o->timeZone.areaCode, -100014, "o->timeZone.areaCode");
        c.Eq(o->timeZone.dst, -100015, "o->timeZone.dst");
        c.Eq(o->totalVolumeSize, 5000000016ull, "o->totalVolumeSize");
        c.Eq(o->serveMode, 3000000017u, "o->serveMode");
        c.Eq(o->serverVersion, "ServerEntity.serverVersion.18", "o->serverVersion");
        c.Eq(o->hasRedundantPower, true, "o->hasRedundantPower");
        c.Eq(o->configCompatibility, 3000000020u, "o->configCompatibility");
        c.Eq(o->osPlatform, 3000000021u, "o->osPlatform");
        c.Eq(o->hwPlatform, 3000000022u, "o->hwPlatform");
        c.Eq(o->hwPlatform_addtion_info_1, 3000000023u, "o->hwPlatform_addtion_info_1");
        c.Eq(o->devicePackVersion, "RecordingServer.devicePackVersion.24", "o->devicePackVersion");
        c.Eq(o->maxLiveviewConnectionOfSpec, 3000000025u, "o->maxLiveviewConnectionOfSpec");
        c.Eq(o->maxPlaybackConnectionOfSpec, 3000000026u, "o->maxPlaybackConnectionOfSpec");
        c.Eq(o->maxEnabledCameraNum, 3000000027u, "o->maxEnabledCameraNum");
        c.Eq(o->maxLiveviewConnection, 3000000028u, "o->maxLiveviewConnection");
        c.Eq(o->maxPlaybackConnection, 3000000029u, "o->maxPlaybackConnection");
    }
    // RecordingServerBasicConfigItem checks the Entity six, serveMode and two connection limits,
    // 30 to 38.
    if (const auto* o = c.Get<mg::RecordingServerBasicConfigItem>("RecordingServerBasicConfigItem", SOAP_TYPE_XavoVorunManagementService_RecordingServerBasicConfigItem)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000030ull, "*o->parentId");
        c.Eq(o->id, 5000000031ull, "o->id");
        c.Eq(o->name, "Entity.name.32", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.34", "o->info");
        c.Eq(o->uiOrder, 3000000035u, "o->uiOrder");
        c.Eq(o->serveMode, 3000000036u, "o->serveMode");
        c.Eq(o->maxLiveviewConnection, 3000000037u, "o->maxLiveviewConnection");
        c.Eq(o->maxPlaybackConnection, 3000000038u, "o->maxPlaybackConnection");
    }
    // VideoDevice holds the GroupIPEntity members (39 to 63), then selectProtocol (64) and
    // recordingStreamType at 65.
    if (const auto* o = c.Get<mg::VideoDevice>("VideoDevice", SOAP_TYPE_XavoVorunManagementService_VideoDevice)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000039ull, "*o->parentId");
        c.Eq(o->id, 5000000040ull, "o->id");
        c.Eq(o->name, "Entity.name.41", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.43", "o->info");
        c.Eq(o->uiOrder, 3000000044u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.45", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000046u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.47", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000048u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.49", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000050u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.51", "o->interfaceList.item[0].mac");
        }
        c.Eq(o->brand, "GroupIPEntity.brand.52", "o->brand");
        c.Eq(o->model, "GroupIPEntity.model.53", "o->model");
        c.Eq(o->loginName, "GroupIPEntity.loginName.54", "o->loginName");
        c.Eq(o->password, "GroupIPEntity.password.55", "o->password");
        c.Size(o->childList.item.size(), 1, "o->childList.item");
        if (o->childList.item.size() > 0) {
        c.Ptr(o->childList.item[0]->parentId, "o->childList.item[0]->parentId");
        if (o->childList.item[0]->parentId) c.Eq(*o->childList.item[0]->parentId, 5000000056ull, "*o->childList.item[0]->parentId");
        c.Eq(o->childList.item[0]->id, 5000000057ull, "o->childList.item[0]->id");
        c.Eq(o->childList.item[0]->name, "Entity.name.58", "o->childList.item[0]->name");
        c.Eq(o->childList.item[0]->enable, true, "o->childList.item[0]->enable");
        c.Eq(o->childList.item[0]->info, "Entity.info.60", "o->childList.item[0]->info");
        c.Eq(o->childList.item[0]->uiOrder, 3000000061u, "o->childList.item[0]->uiOrder");
        }
        c.Eq(o->feasibleBrand, "GroupIPEntity.feasibleBrand.62", "o->feasibleBrand");
        c.Eq(o->feasibleModel, "GroupIPEntity.feasibleModel.63", "o->feasibleModel");
        c.Eq(o->selectProtocol, 3000000064u, "o->selectProtocol");
        // recordingStreamType is compared against false, one of the few false expectations in
        // these fixtures.
        c.Eq(o->recordingStreamType, false, "o->recordingStreamType");
    }
    // IODevice holds the GroupIPEntity members (66 to 90), then a type string at 91 and an
    // unsigned addr at 92.
    if (const auto* o = c.Get<mg::IODevice>("IODevice", SOAP_TYPE_XavoVorunManagementService_IODevice)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000066ull, "*o->parentId");
        c.Eq(o->id, 5000000067ull, "o->id");
        c.Eq(o->name, "Entity.name.68", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.70", "o->info");
        c.Eq(o->uiOrder, 3000000071u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.72", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000073u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.74", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000075u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.76", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000077u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.78", "o->interfaceList.item[0].mac");
        }
        c.Eq(o->brand, "GroupIPEntity.brand.79", "o->brand");
        c.Eq(o->model, "GroupIPEntity.model.80", "o->model");
        c.Eq(o->loginName, "GroupIPEntity.loginName.81", "o->loginName");
        c.Eq(o->password, "GroupIPEntity.password.82", "o->password");
        c.Size(o->childList.item.size(), 1, "o->childList.item");
        if (o->childList.item.size() > 0) {
        c.Ptr(o->childList.item[0]->parentId, "o->childList.item[0]->parentId");
        if (o->childList.item[0]->parentId) c.Eq(*o->childList.item[0]->parentId, 5000000083ull, "*o->childList.item[0]->parentId");
        c.Eq(o->childList.item[0]->id, 5000000084ull, "o->childList.item[0]->id");
        c.Eq(o->childList.item[0]->name, "Entity.name.85", "o->childList.item[0]->name");
        c.Eq(o->childList.item[0]->enable, true, "o->childList.item[0]->enable");
        c.Eq(o->childList.item[0]->info, "Entity.info.87", "o->childList.item[0]->info");
        c.Eq(o->childList.item[0]->uiOrder, 3000000088u, "o->childList.item[0]->uiOrder");
        }
        c.Eq(o->feasibleBrand, "GroupIPEntity.feasibleBrand.89", "o->feasibleBrand");
        c.Eq(o->feasibleModel, "GroupIPEntity.feasibleModel.90", "o->feasibleModel");
        c.Eq(o->type, "IODevice.type.91", "o->type");
        c.Eq(o->addr, 3000000092u, "o->addr");
    }
    // OutputProfile holds an int streamIndex (-100093) followed by seven strings, 94 to 100.
    if (const auto* o = c.Get<mg::OutputProfile>("OutputProfile", SOAP_TYPE_XavoVorunManagementService_OutputProfile)) {
        c.Eq(o->streamIndex, -100093, "o->streamIndex");
        c.Eq(o->frameRate, "OutputProfile.frameRate.94", "o->frameRate");
        c.Eq(o->bitrate, "OutputProfile.bitrate.95", "o->bitrate");
        c.Eq(o->resolution, "OutputProfile.resolution.96", "o->resolution");
        c.Eq(o->codec, "OutputProfile.codec.97", "o->codec");
        c.Eq(o->quality, "OutputProfile.quality.98", "o->quality");
        c.Eq(o->profileName, "OutputProfile.profileName.99", "o->profileName");
        c.Eq(o->customProfileName, "OutputProfile.customProfileName.100", "o->customProfileName");
    }
    // OutputProfileList holds values; its one profile is 101 to 108.
    if (const auto* o = c.Get<mg::OutputProfileList>("OutputProfileList", SOAP_TYPE_XavoVorunManagementService_OutputProfileList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].streamIndex, -100101, "o->item[0].streamIndex");
        c.Eq(o->item[0].frameRate, "OutputProfile.frameRate.102", "o->item[0].frameRate");
        c.Eq(o->item[0].bitrate, "OutputProfile.bitrate.103", "o->item[0].bitrate");
        c.Eq(o->item[0].resolution, "OutputProfile.resolution.104", "o->item[0].resolution");
        c.Eq(o->item[0].codec, "OutputProfile.codec.105", "o->item[0].codec");
        c.Eq(o->item[0].quality, "OutputProfile.quality.106", "o->item[0].quality");
        c.Eq(o->item[0].profileName, "OutputProfile.profileName.107", "o->item[0].profileName");
        c.Eq(o->item[0].customProfileName, "OutputProfile.customProfileName.108", "o->item[0].customProfileName");
        }
    }
    // Camera holds the Entity six, a 64-bit audioAllocateSourceId (115) and an outputProfileList
    // pointer that must be set and empty.
    if (const auto* o = c.Get<mg::Camera>("Camera", SOAP_TYPE_XavoVorunManagementService_Camera)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000109ull, "*o->parentId");
        c.Eq(o->id, 5000000110ull, "o->id");
        c.Eq(o->name, "Entity.name.111", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.113", "o->info");
        c.Eq(o->uiOrder, 3000000114u, "o->uiOrder");
        c.Eq(o->audioAllocateSourceId, 5000000115ull, "o->audioAllocateSourceId");
        c.Ptr(o->outputProfileList, "o->outputProfileList");
        if (o->outputProfileList) {
        c.Size(o->outputProfileList->item.size(), 0, "o->outputProfileList->item");
        }
    }
    // IOEntity holds the Entity six (116 to 121) and mode, compared against 250, a small integer
    // outside the serial offsets.
    if (const auto* o = c.Get<mg::IOEntity>("IOEntity", SOAP_TYPE_XavoVorunManagementService_IOEntity)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000116ull, "*o->parentId");
        c.Eq(o->id, 5000000117ull, "o->id");
        c.Eq(o->name, "Entity.name.118", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.120", "o->info");
        c.Eq(o->uiOrder, 3000000121u, "o->uiOrder");
        c.Eq(o->mode, 250, "o->mode");
    }
    // DigitalInput holds the Entity six and mode compared against 129.
    if (const auto* o = c.Get<mg::DigitalInput>("DigitalInput", SOAP_TYPE_XavoVorunManagementService_DigitalInput)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000123ull, "*o->parentId");
        c.Eq(o->id, 5000000124ull, "o->id");
        c.Eq(o->name, "Entity.name.125", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.127", "o->info");
        c.Eq(o->uiOrder, 3000000128u, "o->uiOrder");
        c.Eq(o->mode, 129, "o->mode");
    }
    // OutputRelay holds the Entity six and mode compared against 136.
    if (const auto* o = c.Get<mg::OutputRelay>("OutputRelay", SOAP_TYPE_XavoVorunManagementService_OutputRelay)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000130ull, "*o->parentId");
        c.Eq(o->id, 5000000131ull, "o->id");
        c.Eq(o->name, "Entity.name.132", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.134", "o->info");
        c.Eq(o->uiOrder, 3000000135u, "o->uiOrder");
        c.Eq(o->mode, 136, "o->mode");
    }
    // Microphone checks the Entity six only, 137 to 142.
    if (const auto* o = c.Get<mg::Microphone>("Microphone", SOAP_TYPE_XavoVorunManagementService_Microphone)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000137ull, "*o->parentId");
        c.Eq(o->id, 5000000138ull, "o->id");
        c.Eq(o->name, "Entity.name.139", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.141", "o->info");
        c.Eq(o->uiOrder, 3000000142u, "o->uiOrder");
    }
    // Speaker checks the Entity six only, 143 to 148.
    if (const auto* o = c.Get<mg::Speaker>("Speaker", SOAP_TYPE_XavoVorunManagementService_Speaker)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000143ull, "*o->parentId");
        c.Eq(o->id, 5000000144ull, "o->id");
        c.Eq(o->name, "Entity.name.145", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.147", "o->info");
        c.Eq(o->uiOrder, 3000000148u, "o->uiOrder");
    }
    // PTZCapability holds twelve flags, all expected true, at serials 149 to 160, so no number
    // appears in this block; PTZMotor resumes at 161.
    if (const auto* o = c.Get<mg::PTZCapability>("PTZCapability", SOAP_TYPE_XavoVorunManagementService_PTZCapability)) {
        c.Eq(o->supportPan, true, "o->supportPan");
        c.Eq(o->supportTilt, true, "o->supportTilt");
        c.Eq(o->supportZoom, true, "o->supportZoom");
        c.Eq(o->supportFocus, true, "o->supportFocus");
        c.Eq(o->supportPreset, true, "o->supportPreset");
        c.Eq(o->supportAutoPan, true, "o->supportAutoPan");
        c.Eq(o->supportAreaZoom, true, "o->supportAreaZoom");
        c.Eq(o->supportHome, true, "o->supportHome");
        c.Eq(o->supportMove, true, "o->supportMove");
        c.Eq(o->supportContinuous, true, "o->supportContinuous");
        c.Eq(o->supportDynamicSpeed, true, "o->supportDynamicSpeed");
        c.Eq(o->supportAutoFocus, true, "o->supportAutoFocus");
    }
    // PTZMotor holds the Entity six, a 64-bit cameraId (167) and a capability pointer whose twelve
    // flags use 168 to 179; the pointer itself takes no serial, which is why FTPConfig starts at
    // 180.
    if (const auto* o = c.Get<mg::PTZMotor>("PTZMotor", SOAP_TYPE_XavoVorunManagementService_PTZMotor)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000161ull, "*o->parentId");
        c.Eq(o->id, 5000000162ull, "o->id");
        c.Eq(o->name, "Entity.name.163", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.165", "o->info");
        c.Eq(o->uiOrder, 3000000166u, "o->uiOrder");
        c.Eq(o->cameraId, 5000000167ull, "o->cameraId");
        // capability must be set at top level, and the guard keeps its flags from being read
        // through a null pointer.
        c.Ptr(o->capability, "o->capability");
        if (o->capability) {
        c.Eq(o->capability->supportPan, true, "o->capability->supportPan");
        c.Eq(o->capability->supportTilt, true, "o->capability->supportTilt");
        c.Eq(o->capability->supportZoom, true, "o->capability->supportZoom");
        c.Eq(o->capability->supportFocus, true, "o->capability->supportFocus");
        c.Eq(o->capability->supportPreset, true, "o->capability->supportPreset");
        c.Eq(o->capability->supportAutoPan, true, "o->capability->supportAutoPan");
        c.Eq(o->capability->supportAreaZoom, true, "o->capability->supportAreaZoom");
        c.Eq(o->capability->supportHome, true, "o->capability->supportHome");
        c.Eq(o->capability->supportMove, true, "o->capability->supportMove");
        c.Eq(o->capability->supportContinuous, true, "o->capability->supportContinuous");
        c.Eq(o->capability->supportDynamicSpeed, true, "o->capability->supportDynamicSpeed");
        c.Eq(o->capability->supportAutoFocus, true, "o->capability->supportAutoFocus");
        }
    }
    // FTPConfig holds ip, an unsigned port (181), name, password and subFolder, 180 to 184.
    if (const auto* o = c.Get<mg::FTPConfig>("FTPConfig", SOAP_TYPE_XavoVorunManagementService_FTPConfig)) {
        c.Eq(o->ip, "FTPConfig.ip.180", "o->ip");
        c.Eq(o->port, 3000000181u, "o->port");
        c.Eq(o->name, "FTPConfig.name.182", "o->name");
        c.Eq(o->password, "FTPConfig.password.183", "o->password");
        c.Eq(o->subFolder, "FTPConfig.subFolder.184", "o->subFolder");
    }
    // AutoBackupConfig holds an enable flag (185), an embedded ftpConfig (186 to 190), three
    // unsigned times (191 to 193) and a plain list of two 64-bit camera ids.
    if (const auto* o = c.Get<mg::AutoBackupConfig>("AutoBackupConfig", SOAP_TYPE_XavoVorunManagementService_AutoBackupConfig)) {
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->ftpConfig.ip, "FTPConfig.ip.186", "o->ftpConfig.ip");
        c.Eq(o->ftpConfig.port, 3000000187u, "o->ftpConfig.port");
        c.Eq(o->ftpConfig.name, "FTPConfig.name.188", "o->ftpConfig.name");
        c.Eq(o->ftpConfig.password, "FTPConfig.password.189", "o->ftpConfig.password");
        c.Eq(o->ftpConfig.subFolder, "FTPConfig.subFolder.190", "o->ftpConfig.subFolder");
        c.Eq(o->dailyBackupTime, 3000000191u, "o->dailyBackupTime");
        c.Eq(o->startTime, 3000000192u, "o->startTime");
        c.Eq(o->endTime, 3000000193u, "o->endTime");
        c.Size(o->cameraList.id.size(), 2, "o->cameraList.id");
        if (o->cameraList.id.size() > 0) c.Eq(o->cameraList.id[0], 5000000194ull, "o->cameraList.id[0]");
        if (o->cameraList.id.size() > 1) c.Eq(o->cameraList.id[1], 5000000195ull, "o->cameraList.id[1]");
    }
    // ChildCameraScheduleList is only checked as a list; its one element has a 64-bit deviceId,
    // two flags, retentionDays at 199 and an empty schedules list.
    if (const auto* o = c.Get<mg::ChildCameraScheduleList>("ChildCameraScheduleList", SOAP_TYPE_XavoVorunManagementService_ChildCameraScheduleList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].deviceId, 5000000196ull, "o->item[0].deviceId");
        c.Eq(o->item[0].recordAudio, true, "o->item[0].recordAudio");
        c.Eq(o->item[0].individualRetention, true, "o->item[0].individualRetention");
        c.Eq(o->item[0].retentionDays, 3000000199u, "o->item[0].retentionDays");
        c.Size(o->item[0].schedules.item.size(), 0, "o->item[0].schedules.item");
        }
    }
    // RecordingScheduleSetting holds deviceId, two flags, retentionDays and a schedules list of
    // pointers checked through genericScheduleId only, 204.
    if (const auto* o = c.Get<mg::RecordingScheduleSetting>("RecordingScheduleSetting", SOAP_TYPE_XavoVorunManagementService_RecordingScheduleSetting)) {
        c.Eq(o->deviceId, 5000000200ull, "o->deviceId");
        c.Eq(o->recordAudio, true, "o->recordAudio");
        c.Eq(o->individualRetention, true, "o->individualRetention");
        c.Eq(o->retentionDays, 3000000203u, "o->retentionDays");
        c.Size(o->schedules.item.size(), 1, "o->schedules.item");
        if (o->schedules.item.size() > 0) {
        c.Eq(o->schedules.item[0]->genericScheduleId, 5000000204ull, "o->schedules.item[0]->genericScheduleId");
        }
    }
    // SearchedDeviceList holds pointers of the GroupIPEntity shape; both inner structure lists are
    // empty and the scalars run 205 to 216.
    if (const auto* o = c.Get<mg::SearchedDeviceList>("SearchedDeviceList", SOAP_TYPE_XavoVorunManagementService_SearchedDeviceList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000205ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000206ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.207", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.209", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000210u, "o->item[0]->uiOrder");
        c.Size(o->item[0]->interfaceList.item.size(), 0, "o->item[0]->interfaceList.item");
        c.Eq(o->item[0]->brand, "GroupIPEntity.brand.211", "o->item[0]->brand");
        c.Eq(o->item[0]->model, "GroupIPEntity.model.212", "o->item[0]->model");
        c.Eq(o->item[0]->loginName, "GroupIPEntity.loginName.213", "o->item[0]->loginName");
        c.Eq(o->item[0]->password, "GroupIPEntity.password.214", "o->item[0]->password");
        c.Size(o->item[0]->childList.item.size(), 0, "o->item[0]->childList.item");
        c.Eq(o->item[0]->feasibleBrand, "GroupIPEntity.feasibleBrand.215", "o->item[0]->feasibleBrand");
        c.Eq(o->item[0]->feasibleModel, "GroupIPEntity.feasibleModel.216", "o->item[0]->feasibleModel");
        }
    }
    // DeviceSupportEventItem's deviceType is compared against 50217, fifty thousand plus its
    // serial, followed by a plain list of two unsigned event ids.
    if (const auto* o = c.Get<mg::DeviceSupportEventItem>("DeviceSupportEventItem", SOAP_TYPE_XavoVorunManagementService_DeviceSupportEventItem)) {
        c.Eq(o->deviceType, 50217, "o->deviceType");
        c.Size(o->eventIdList.id.size(), 2, "o->eventIdList.id");
        if (o->eventIdList.id.size() > 0) c.Eq(o->eventIdList.id[0], 3000000218u, "o->eventIdList.id[0]");
        if (o->eventIdList.id.size() > 1) c.Eq(o->eventIdList.id[1], 3000000219u, "o->eventIdList.id[1]");
    }
    // DeviceSupportEventList holds values; deviceType is compared against 50220 and the event id
    // list keeps both entries.
    if (const auto* o = c.Get<mg::DeviceSupportEventList>("DeviceSupportEventList", SOAP_TYPE_XavoVorunManagementService_DeviceSupportEventList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].deviceType, 50220, "o->item[0].deviceType");
        c.Size(o->item[0].eventIdList.id.size(), 2, "o->item[0].eventIdList.id");
        if (o->item[0].eventIdList.id.size() > 0) c.Eq(o->item[0].eventIdList.id[0], 3000000221u, "o->item[0].eventIdList.id[0]");
        if (o->item[0].eventIdList.id.size() > 1) c.Eq(o->item[0].eventIdList.id[1], 3000000222u, "o->item[0].eventIdList.id[1]");
        }
    }
    // SupportVideoDeviceModelItem holds modelName, eight unsigned counts and codes, two plain id
    // lists, a selfPredefinedEventIdList of id/name pairs, and default credential strings, 223 to
    // 239.
    if (const auto* o = c.Get<mg::SupportVideoDeviceModelItem>("SupportVideoDeviceModelItem", SOAP_TYPE_XavoVorunManagementService_SupportVideoDeviceModelItem)) {
        c.Eq(o->modelName, "SupportVideoDeviceModelItem.modelName.223", "o->modelName");
        c.Eq(o->videoDeviceType, 3000000224u, "o->videoDeviceType");
        c.Eq(o->cameraNumber, 3000000225u, "o->cameraNumber");
        c.Eq(o->digitalInputNumber, 3000000226u, "o->digitalInputNumber");
        c.Eq(o->outputRelayNumber, 3000000227u, "o->outputRelayNumber");
        c.Eq(o->speakercameraNumber, 3000000228u, "o->speakercameraNumber");
        c.Eq(o->microphoneNumber, 3000000229u, "o->microphoneNumber");
        c.Eq(o->ptzMotorNumber, 3000000230u, "o->ptzMotorNumber");
        c.Eq(o->defaultProtocol, 3000000231u, "o->defaultProtocol");
        c.Size(o->supportEventIdList.id.size(), 2, "o->supportEventIdList.id");
        if (o->supportEventIdList.id.size() > 0) c.Eq(o->supportEventIdList.id[0], 3000000232u, "o->supportEventIdList.id[0]");
        if (o->supportEventIdList.id.size() > 1) c.Eq(o->supportEventIdList.id[1], 3000000233u, "o->supportEventIdList.id[1]");
        // The pair list is a structure list, so one element; its name text carries the
        // BIT32-ID-Name-PairItem prefix, keeping the hyphens of the schema name.
        c.Size(o->selfPredefinedEventIdList.item.size(), 1, "o->selfPredefinedEventIdList.item");
        if (o->selfPredefinedEventIdList.item.size() > 0) {
        c.Eq(o->selfPredefinedEventIdList.item[0].id, 3000000234u, "o->selfPredefinedEventIdList.item[0].id");
        c.Eq(o->selfPredefinedEventIdList.item[0].name, "BIT32-ID-Name-PairItem.name.235", "o->selfPredefinedEventIdList.item[0].name");
        }
        c.Size(o->supportProtocolList.id.size(), 2, "o->supportProtocolList.id");
        if (o->supportProtocolList.id.size() > 0) c.Eq(o->supportProtocolList.id[0], 3000000236u, "o->supportProtocolList.id[0]");
        if (o->supportProtocolList.id.size() > 1) c.Eq(o->supportProtocolList.id[1], 3000000237u, "o->supportProtocolList.id[1]");
        c.Eq(o->defaultUsername, "SupportVideoDeviceModelItem.defaultUsername.238", "o->defaultUsername");
        c.Eq(o->defaultPassword, "SupportVideoDeviceModelItem.defaultPassword.239", "o->defaultPassword");
    }
    // In the listed model the id/name pair list is empty, while the two plain id lists still hold
    // two entries each.
    if (const auto* o = c.Get<mg::SupportVideoDeviceModelList>("SupportVideoDeviceModelList", SOAP_TYPE_XavoVorunManagementService_SupportVideoDeviceModelList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].modelName, "SupportVideoDeviceModelItem.modelName.240", "o->item[0].modelName");
        c.Eq(o->item[0].videoDeviceType, 3000000241u, "o->item[0].videoDeviceType");
        c.Eq(o->item[0].cameraNumber, 3000000242u, "o->item[0].cameraNumber");
        c.Eq(o->item[0].digitalInputNumber, 3000000243u, "o->item[0].digitalInputNumber");
        c.Eq(o->item[0].outputRelayNumber, 3000000244u, "o->item[0].outputRelayNumber");
        c.Eq(o->item[0].speakercameraNumber, 3000000245u, "o->item[0].speakercameraNumber");
        c.Eq(o->item[0].microphoneNumber, 3000000246u, "o->item[0].microphoneNumber");
        c.Eq(o->item[0].ptzMotorNumber, 3000000247u, "o->item[0].ptzMotorNumber");
        c.Eq(o->item[0].defaultProtocol, 3000000248u, "o->item[0].defaultProtocol");
        c.Size(o->item[0].supportEventIdList.id.size(), 2, "o->item[0].supportEventIdList.id");
        if (o->item[0].supportEventIdList.id.size() > 0) c.Eq(o->item[0].supportEventIdList.id[0], 3000000249u, "o->item[0].supportEventIdList.id[0]");
        if (o->item[0].supportEventIdList.id.size() > 1) c.Eq(o->item[0].supportEventIdList.id[1], 3000000250u, "o->item[0].supportEventIdList.id[1]");
        c.Size(o->item[0].selfPredefinedEventIdList.item.size(), 0, "o->item[0].selfPredefinedEventIdList.item");
        c.Size(o->item[0].supportProtocolList.id.size(), 2, "o->item[0].supportProtocolList.id");
        if (o->item[0].supportProtocolList.id.size() > 0) c.Eq(o->item[0].supportProtocolList.id[0], 3000000251u, "o->item[0].supportProtocolList.id[0]");
        if (o->item[0].supportProtocolList.id.size() > 1) c.Eq(o->item[0].supportProtocolList.id[1], 3000000252u, "o->item[0].supportProtocolList.id[1]");
        c.Eq(o->item[0].defaultUsername, "SupportVideoDeviceModelItem.defaultUsername.253", "o->item[0].defaultUsername");
        c.Eq(o->item[0].defaultPassword, "SupportVideoDeviceModelItem.defaultPassword.254", "o->item[0].defaultPassword");
        }
    }
    // SupportVenderItem pairs venderName with a modelList whose one model is 256 to 270.
    if (const auto* o = c.Get<mg::SupportVenderItem>("SupportVenderItem", SOAP_TYPE_XavoVorunManagementService_SupportVenderItem)) {
        c.Eq(o->venderName, "SupportVenderItem.venderName.255", "o->venderName");
        c.Size(o->modelList.item.size(), 1, "o->modelList.item");
        if (o->modelList.item.size() > 0) {
        c.Eq(o->modelList.item[0].modelName, "SupportVideoDeviceModelItem.modelName.256", "o->modelList.item[0].modelName");
        c.Eq(o->modelList.item[0].videoDeviceType, 3000000257u, "o->modelList.item[0].videoDeviceType");
        c.Eq(o->modelList.item[0].cameraNumber, 3000000258u, "o->modelList.item[0].cameraNumber");
        c.Eq(o->modelList.item[0].digitalInputNumber, 3000000259u, "o->modelList.item[0].digitalInputNumber");
        c.Eq(o->modelList.item[0].outputRelayNumber, 3000000260u, "o->modelList.item[0].outputRelayNumber");
        c.Eq(o->modelList.item[0].speakercameraNumber, 3000000261u, "o->modelList.item[0].speakercameraNumber");
        c.Eq(o->modelList.item[0].microphoneNumber, 3000000262u, "o->modelList.item[0].microphoneNumber");
        c.Eq(o->modelList.item[0].ptzMotorNumber, 3000000263u, "o->modelList.item[0].ptzMotorNumber");
        c.Eq(o->modelList.item[0].defaultProtocol, 3000000264u, "o->modelList.item[0].defaultProtocol");
        c.Size(o->modelList.item[0].supportEventIdList.id.size(), 2, "o->modelList.item[0].supportEventIdList.id");
        if (o->modelList.item[0].supportEventIdList.id.size() > 0) c.Eq(o->modelList.item[0].supportEventIdList.id[0], 3000000265u, "o->modelList.item[0].supportEventIdList.id[0]");
        if (o->modelList.item[0].supportEventIdList.id.size() > 1) c.Eq(o->modelList.item[0].supportEventIdList.id[1], 3000000266u, "o->modelList.item[0].supportEventIdList.id[1]");
        c.Size(o->modelList.item[0].selfPredefinedEventIdList.item.size(), 0, "o->modelList.item[0].selfPredefinedEventIdList.item");
        c.Size(o->modelList.item[0].supportProtocolList.id.size(), 2, "o->modelList.item[0].supportProtocolList.id");
        if (o->modelList.item[0].supportProtocolList.id.size() > 0) c.Eq(o->modelList.item[0].supportProtocolList.id[0], 3000000267u, "o->modelList.item[0].supportProtocolList.id[0]");
        if (o->modelList.item[0].supportProtocolList.id.size() > 1) c.Eq(o->modelList.item[0].supportProtocolList.id[1], 3000000268u, "o->modelList.item[0].supportProtocolList.id[1]");
        c.Eq(o->modelList.item[0].defaultUsername, "SupportVideoDeviceModelItem.defaultUsername.269", "o->modelList.item[0].defaultUsername");
        c.Eq(o->modelList.item[0].defaultPassword, "SupportVideoDeviceModelItem.defaultPassword.270", "o->modelList.item[0].defaultPassword");
        }
    }
    // SupportVideoDeviceVenderModelList holds values; the listed vendor's modelList is empty.
    if (const auto* o = c.Get<mg::SupportVideoDeviceVenderModelList>("SupportVideoDeviceVenderModelList", SOAP_TYPE_XavoVorunManagementService_SupportVideoDeviceVenderModelList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].venderName, "SupportVenderItem.venderName.271", "o->item[0].venderName");
        c.Size(o->item[0].modelList.item.size(), 0, "o->item[0].modelList.item");
        }
    }
    // SupportIODeviceItem's Type is a string here, unlike the integer Type members of the
    // bit-stream types, and its selfPredefinedEventIdList is a plain id list of two, not the pair
    // list the video model uses.
    if (const auto* o = c.Get<mg::SupportIODeviceItem>("SupportIODeviceItem", SOAP_TYPE_XavoVorunManagementService_SupportIODeviceItem)) {
        c.Eq(o->Type, "SupportIODeviceItem.Type.272", "o->Type");
        c.Eq(o->supportAddressIdRange, 3000000273u, "o->supportAddressIdRange");
        c.Eq(o->digitalInputNumber, 3000000274u, "o->digitalInputNumber");
        c.Eq(o->outputRelayNumber, 3000000275u, "o->outputRelayNumber");
        c.Size(o->supportEventIdList.id.size(), 2, "o->supportEventIdList.id");
        if (o->supportEventIdList.id.size() > 0) c.Eq(o->supportEventIdList.id[0], 3000000276u, "o->supportEventIdList.id[0]");
        if (o->supportEventIdList.id.size() > 1) c.Eq(o->supportEventIdList.id[1], 3000000277u, "o->supportEventIdList.id[1]");
        c.Size(o->selfPredefinedEventIdList.id.size(), 2, "o->selfPredefinedEventIdList.id");
        if (o->selfPredefinedEventIdList.id.size() > 0) c.Eq(o->selfPredefinedEventIdList.id[0], 3000000278u, "o->selfPredefinedEventIdList.id[0]");
        if (o->selfPredefinedEventIdList.id.size() > 1) c.Eq(o->selfPredefinedEventIdList.id[1], 3000000279u, "o->selfPredefinedEventIdList.id[1]");
    }
    // SupportIODeviceList holds values; both plain id lists of the listed item keep two entries,
    // 284 to 287.
    if (const auto* o = c.Get<mg::SupportIODeviceList>("SupportIODeviceList", SOAP_TYPE_XavoVorunManagementService_SupportIODeviceList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].Type, "SupportIODeviceItem.Type.280", "o->item[0].Type");
        c.Eq(o->item[0].supportAddressIdRange, 3000000281u, "o->item[0].supportAddressIdRange");
        c.Eq(o->item[0].digitalInputNumber, 3000000282u, "o->item[0].digitalInputNumber");
        c.Eq(o->item[0].outputRelayNumber, 3000000283u, "o->item[0].outputRelayNumber");
        c.Size(o->item[0].supportEventIdList.id.size(), 2, "o->item[0].supportEventIdList.id");
        if (o->item[0].supportEventIdList.id.size() > 0) c.Eq(o->item[0].supportEventIdList.id[0], 3000000284u, "o->item[0].supportEventIdList.id[0]");
        if (o->item[0].supportEventIdList.id.size() > 1) c.Eq(o->item[0].supportEventIdList.id[1], 3000000285u, "o->item[0].supportEventIdList.id[1]");
        c.Size(o->item[0].selfPredefinedEventIdList.id.size(), 2, "o->item[0].selfPredefinedEventIdList.id");
        if (o->item[0].selfPredefinedEventIdList.id.size() > 0) c.Eq(o->item[0].selfPredefinedEventIdList.id[0], 3000000286u, "o->item[0].selfPredefinedEventIdList.id[0]");
        if (o->item[0].selfPredefinedEventIdList.id.size() > 1) c.Eq(o->item[0].selfPredefinedEventIdList.id[1], 3000000287u, "o->item[0].selfPredefinedEventIdList.id[1]");
        }
    }
    // CameraIVSAssociateItem holds an id pair (288, 289) and an unsigned selectedStream (290).
    if (const auto* o = c.Get<mg::CameraIVSAssociateItem>("CameraIVSAssociateItem", SOAP_TYPE_XavoVorunManagementService_CameraIVSAssociateItem)) {
        c.Eq(o->id.server, 5000000288ull, "o->id.server");
        c.Eq(o->id.device, 5000000289ull, "o->id.device");
        c.Eq(o->selectedStream, 3000000290u, "o->selectedStream");
    }
    // CameraIVSAssociateList holds values; its one element is 291 to 293.
    if (const auto* o = c.Get<mg::CameraIVSAssociateList>("CameraIVSAssociateList", SOAP_TYPE_XavoVorunManagementService_CameraIVSAssociateList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id.server, 5000000291ull, "o->item[0].id.server");
        c.Eq(o->item[0].id.device, 5000000292ull, "o->item[0].id.device");
        c.Eq(o->item[0].selectedStream, 3000000293u, "o->item[0].selectedStream");
        }
    }
    // AssociateList holds a 64-bit cameraId (294) and seven lists of server/device pairs or IVS
    // items, one entry each because their elements are structures, 295 to 309 in the order
    // checked.
    if (const auto* o = c.Get<mg::AssociateList>("AssociateList", SOAP_TYPE_XavoVorunManagementService_AssociateList)) {
        c.Eq(o->cameraId, 5000000294ull, "o->cameraId");
        c.Size(o->digitalInput.id.size(), 1, "o->digitalInput.id");
        if (o->digitalInput.id.size() > 0) {
        c.Eq(o->digitalInput.id[0].server, 5000000295ull, "o->digitalInput.id[0].server");
        c.Eq(o->digitalInput.id[0].device, 5000000296ull, "o->digitalInput.id[0].device");
        }
        c.Size(o->outputRelay.id.size(), 1, "o->outputRelay.id");
        if (o->outputRelay.id.size() > 0) {
        c.Eq(o->outputRelay.id[0].server, 5000000297ull, "o->outputRelay.id[0].server");
        c.Eq(o->outputRelay.id[0].device, 5000000298ull, "o->outputRelay.id[0].device");
        }
        c.Size(o->microphone.id.size(), 1, "o->microphone.id");
        if (o->microphone.id.size() > 0) {
        c.Eq(o->microphone.id[0].server, 5000000299ull, "o->microphone.id[0].server");
        c.Eq(o->microphone.id[0].device, 5000000300ull, "o->microphone.id[0].device");
        }
        c.Size(o->speaker.id.size(), 1, "o->speaker.id");
        if (o->speaker.id.size() > 0) {
        c.Eq(o->speaker.id[0].server, 5000000301ull, "o->speaker.id[0].server");
        c.Eq(o->speaker.id[0].device, 5000000302ull, "o->speaker.id[0].device");
        }
        c.Size(o->ptzMotor.id.size(), 1, "o->ptzMotor.id");
        if (o->ptzMotor.id.size() > 0) {
        c.Eq(o->ptzMotor.id[0].server, 5000000303ull, "o->ptzMotor.id[0].server");
        c.Eq(o->ptzMotor.id[0].device, 5000000304ull, "o->ptzMotor.id[0].device");
        }
        c.Size(o->metadataNode.id.size(), 1, "o->metadataNode.id");
        if (o->metadataNode.id.size() > 0) {
        c.Eq(o->metadataNode.id[0].server, 5000000305ull, "o->metadataNode.id[0].server");
        c.Eq(o->metadataNode.id[0].device, 5000000306ull, "o->metadataNode.id[0].device");
        }
        c.Size(o->ivsChannel.item.size(), 1, "o->ivsChannel.item");
        if (o->ivsChannel.item.size() > 0) {
        c.Eq(o->ivsChannel.item[0].id.server, 5000000307ull, "o->ivsChannel.item[0].id.server");
        c.Eq(o->ivsChannel.item[0].id.device, 5000000308ull, "o->ivsChannel.item[0].id.device");
        c.Eq(o->ivsChannel.item[0].selectedStream, 3000000309u, "o->ivsChannel.item[0].selectedStream");
        }
    }
    // CameraAssociateCameraList holds pointers to AssociateList; the listed element's seven lists
    // are all empty.
    if (const auto* o = c.Get<mg::CameraAssociateCameraList>("CameraAssociateCameraList", SOAP_TYPE_XavoVorunManagementService_CameraAssociateCameraList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->cameraId, 5000000310ull, "o->item[0]->cameraId");
        c.Size(o->item[0]->digitalInput.id.size(), 0, "o->item[0]->digitalInput.id");
        c.Size(o->item[0]->outputRelay.id.size(), 0, "o->item[0]->outputRelay.id");
        c.Size(o->item[0]->microphone.id.size(), 0, "o->item[0]->microphone.id");
        c.Size(o->item[0]->speaker.id.size(), 0, "o->item[0]->speaker.id");
        c.Size(o->item[0]->ptzMotor.id.size(), 0, "o->item[0]->ptzMotor.id");
        c.Size(o->item[0]->metadataNode.id.size(), 0, "o->item[0]->metadataNode.id");
        c.Size(o->item[0]->ivsChannel.item.size(), 0, "o->item[0]->ivsChannel.item");
        }
    }
    // CameraAssociateServerItem pairs a 64-bit serverId (311) with a cameraList whose one
    // AssociateList element has all its lists empty.
    if (const auto* o = c.Get<mg::CameraAssociateServerItem>("CameraAssociateServerItem", SOAP_TYPE_XavoVorunManagementService_CameraAssociateServerItem)) {
        c.Eq(o->serverId, 5000000311ull, "o->serverId");
        c.Size(o->cameraList.item.size(), 1, "o->cameraList.item");
        if (o->cameraList.item.size() > 0) {
        c.Eq(o->cameraList.item[0]->cameraId, 5000000312ull, "o->cameraList.item[0]->cameraId");
        c.Size(o->cameraList.item[0]->digitalInput.id.size(), 0, "o->cameraList.item[0]->digitalInput.id");
        c.Size(o->cameraList.item[0]->outputRelay.id.size(), 0, "o->cameraList.item[0]->outputRelay.id");
        c.Size(o->cameraList.item[0]->microphone.id.size(), 0, "o->cameraList.item[0]->microphone.id");
        c.Size(o->cameraList.item[0]->speaker.id.size(), 0, "o->cameraList.item[0]->speaker.id");
        c.Size(o->cameraList.item[0]->ptzMotor.id.size(), 0, "o->cameraList.item[0]->ptzMotor.id");
        c.Size(o->cameraList.item[0]->metadataNode.id.size(), 0, "o->cameraList.item[0]->metadataNode.id");
        c.Size(o->cameraList.item[0]->ivsChannel.item.size(), 0, "o->cameraList.item[0]->ivsChannel.item");
        }
    }
    // CameraAssociateServerList holds pointers; the listed server's cameraList is empty, and 313
    // is the last serial here.
    if (const auto* o = c.Get<mg::CameraAssociateServerList>("CameraAssociateServerList", SOAP_TYPE_XavoVorunManagementService_CameraAssociateServerList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->serverId, 5000000313ull, "o->item[0]->serverId");
        c.Size(o->item[0]->cameraList.item.size(), 0, "o->item[0]->cameraList.item");
        }
    }
}

// Checks the metadata server, node, charset, filter, tag, OSD, node-spec, plugin and
// display-option types. Serials restart at 1 and end at 431.
void CheckSchemaMetadata(SchemaChecker& c)
{
    // MetadataServer holds the ServerEntity members (1 to 23), then filterEngineVersion and five
    // unsigned limits, 25 to 29.
    if (const auto* o = c.Get<mg::MetadataServer>("MetadataServer", SOAP_TYPE_XavoVorunManagementService_MetadataServer)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000001ull, "*o->parentId");
        c.Eq(o->id, 5000000002ull, "o->id");
        c.Eq(o->name, "Entity.name.3", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.5", "o->info");
        c.Eq(o->uiOrder, 3000000006u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.7", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000008u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.9", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000010u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.11", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000012u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.13", "o->interfaceList.item[0].mac");
        }
        c.Eq(o->timeZone.areaCode, -100014, "o->timeZone.areaCode");
        c.Eq(o->timeZone.dst, -100015, "o->timeZone.dst");
        c.Eq(o->totalVolumeSize, 5000000016ull, "o->totalVolumeSize");
        c.Eq(o->serveMode, 3000000017u, "o->serveMode");
        c.Eq(o->serverVersion, "ServerEntity.serverVersion.18", "o->serverVersion");
        c.Eq(o->hasRedundantPower, true, "o->hasRedundantPower");
        c.Eq(o->configCompatibility, 3000000020u, "o->configCompatibility");
        c.Eq(o->osPlatform, 3000000021u, "o->osPlatform");
        c.Eq(o->hwPlatform, 3000000022u, "o->hwPlatform");
        c.Eq(o->hwPlatform_addtion_info_1, 3000000023u, "o->hwPlatform_addtion_info_1");
        c.Eq(o->filterEngineVersion, "MetadataServer.filterEngineVersion.24", "o->filterEngineVersion");
        c.Eq(o->maxLiveviewConnectionOfSpec, 3000000025u, "o->maxLiveviewConnectionOfSpec");
        c.Eq(o->maxPlaybackConnectionOfSpec, 3000000026u, "o->maxPlaybackConnectionOfSpec");
        c.Eq(o->maxEnabledDeviceChannelNum, 3000000027u, "o->maxEnabledDeviceChannelNum");
        c.Eq(o->maxLiveviewConnection, 3000000028u, "o->maxLiveviewConnection");
        c.Eq(o->maxPlaybackConnection, 3000000029u, "o->maxPlaybackConnection");
    }
    // MetadataNode holds the Entity six, pluginNodeId and a childList pointer that must be set and
    // empty.
    if (const auto* o = c.Get<mg::MetadataNode>("MetadataNode", SOAP_TYPE_XavoVorunManagementService_MetadataNode)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000030ull, "*o->parentId");
        c.Eq(o->id, 5000000031ull, "o->id");
        c.Eq(o->name, "Entity.name.32", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.34", "o->info");
        c.Eq(o->uiOrder, 3000000035u, "o->uiOrder");
        c.Eq(o->pluginNodeId, "MetadataNode.pluginNodeId.36", "o->pluginNodeId");
        c.Ptr(o->childList, "o->childList");
        if (o->childList) {
        c.Size(o->childList->item.size(), 0, "o->childList->item");
        }
    }
    // MetadataNodeList holds pointers; inside the listed node, childList must be unset.
    if (const auto* o = c.Get<mg::MetadataNodeList>("MetadataNodeList", SOAP_TYPE_XavoVorunManagementService_MetadataNodeList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000037ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000038ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.39", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.41", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000042u, "o->item[0]->uiOrder");
        c.Eq(o->item[0]->pluginNodeId, "MetadataNode.pluginNodeId.43", "o->item[0]->pluginNodeId");
        c.Null(o->item[0]->childList, "o->item[0]->childList");
        }
    }
    // MetadataSourceDevice holds the Entity six, pluginId at 50 and a childList pointer that must
    // be set and empty.
    if (const auto* o = c.Get<mg::MetadataSourceDevice>("MetadataSourceDevice", SOAP_TYPE_XavoVorunManagementService_MetadataSourceDevice)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000044ull, "*o->parentId");
        c.Eq(o->id, 5000000045ull, "o->id");
        c.Eq(o->name, "Entity.name.46", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.48", "o->info");
        c.Eq(o->uiOrder, 3000000049u, "o->uiOrder");
        c.Eq(o->pluginId, "MetadataSourceDevice.pluginId.50", "o->pluginId");
        c.Ptr(o->childList, "o->childList");
        if (o->childList) {
        c.Size(o->childList->item.size(), 0, "o->childList->item");
        }
    }
    // MetadataServerBasicConfigItem checks the Entity six, serveMode and two connection limits, 51
    // to 59.
    if (const auto* o = c.Get<mg::MetadataServerBasicConfigItem>("MetadataServerBasicConfigItem", SOAP_TYPE_XavoVorunManagementService_MetadataServerBasicConfigItem)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000051ull, "*o->parentId");
        c.Eq(o->id, 5000000052ull, "o->id");
        c.Eq(o->name, "Entity.name.53", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.55", "o->info");
        c.Eq(o->uiOrder, 3000000056u, "o->uiOrder");
        c.Eq(o->serveMode, 3000000057u, "o->serveMode");
        c.Eq(o->maxLiveviewConnection, 3000000058u, "o->maxLiveviewConnection");
        c.Eq(o->maxPlaybackConnection, 3000000059u, "o->maxPlaybackConnection");
    }
    // SupportCharsetListItem pairs a 64-bit serverId (60) with a plain list of two charset
    // strings.
    if (const auto* o = c.Get<mg::SupportCharsetListItem>("SupportCharsetListItem", SOAP_TYPE_XavoVorunManagementService_SupportCharsetListItem)) {
        c.Eq(o->serverId, 5000000060ull, "o->serverId");
        c.Size(o->charsetList.item.size(), 2, "o->charsetList.item");
        if (o->charsetList.item.size() > 0) c.Eq(o->charsetList.item[0], "stringList.item.61", "o->charsetList.item[0]");
        if (o->charsetList.item.size() > 1) c.Eq(o->charsetList.item[1], "stringList.item.62", "o->charsetList.item[1]");
    }
    // AllCharsetList holds values; the charset list inside keeps both strings, 64 and 65.
    if (const auto* o = c.Get<mg::AllCharsetList>("AllCharsetList", SOAP_TYPE_XavoVorunManagementService_AllCharsetList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].serverId, 5000000063ull, "o->item[0].serverId");
        c.Size(o->item[0].charsetList.item.size(), 2, "o->item[0].charsetList.item");
        if (o->item[0].charsetList.item.size() > 0) c.Eq(o->item[0].charsetList.item[0], "stringList.item.64", "o->item[0].charsetList.item[0]");
        if (o->item[0].charsetList.item.size() > 1) c.Eq(o->item[0].charsetList.item[1], "stringList.item.65", "o->item[0].charsetList.item[1]");
        }
    }
    // FilterItem's command and expressionType are compared against 194 and 195, small integers
    // outside the serial offsets, then source and target strings at 68 and 69.
    if (const auto* o = c.Get<mg::FilterItem>("FilterItem", SOAP_TYPE_XavoVorunManagementService_FilterItem)) {
        c.Eq(o->command, 194, "o->command");
        c.Eq(o->expressionType, 195, "o->expressionType");
        c.Eq(o->source, "FilterItem.source.68", "o->source");
        c.Eq(o->target, "FilterItem.target.69", "o->target");
    }
    // FilterList holds values; command and expressionType are compared against 198 and 199.
    if (const auto* o = c.Get<mg::FilterList>("FilterList", SOAP_TYPE_XavoVorunManagementService_FilterList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].command, 198, "o->item[0].command");
        c.Eq(o->item[0].expressionType, 199, "o->item[0].expressionType");
        c.Eq(o->item[0].source, "FilterItem.source.72", "o->item[0].source");
        c.Eq(o->item[0].target, "FilterItem.target.73", "o->item[0].target");
        }
    }
    // TagItem holds four strings, format compared against 206 and an unsigned color at 79.
    if (const auto* o = c.Get<mg::TagItem>("TagItem", SOAP_TYPE_XavoVorunManagementService_TagItem)) {
        c.Eq(o->name, "TagItem.name.74", "o->name");
        c.Eq(o->preTag, "TagItem.preTag.75", "o->preTag");
        c.Eq(o->tagData, "TagItem.tagData.76", "o->tagData");
        c.Eq(o->postTag, "TagItem.postTag.77", "o->postTag");
        c.Eq(o->format, 206, "o->format");
        c.Eq(o->color, 3000000079u, "o->color");
    }
    // TagList holds values; format is compared against 212 and color is 85.
    if (const auto* o = c.Get<mg::TagList>("TagList", SOAP_TYPE_XavoVorunManagementService_TagList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].name, "TagItem.name.80", "o->item[0].name");
        c.Eq(o->item[0].preTag, "TagItem.preTag.81", "o->item[0].preTag");
        c.Eq(o->item[0].tagData, "TagItem.tagData.82", "o->item[0].tagData");
        c.Eq(o->item[0].postTag, "TagItem.postTag.83", "o->item[0].postTag");
        c.Eq(o->item[0].format, 212, "o->item[0].format");
        c.Eq(o->item[0].color, 3000000085u, "o->item[0].color");
        }
    }
    // StringFilterProfile holds the common trio, defaultDataType compared against 217, charset, an
    // unsigned transactionTimeOut (91) and one element each in filterList and tagList.
    if (const auto* o = c.Get<mg::StringFilterProfile>("StringFilterProfile", SOAP_TYPE_XavoVorunManagementService_StringFilterProfile)) {
        c.Eq(o->id, 5000000086ull, "o->id");
        c.Eq(o->info, "SysConfigBasicDetailItem.info.87", "o->info");
        c.Eq(o->name, "SysConfigBasicDetailItem.name.88", "o->name");
        c.Eq(o->defaultDataType, 217, "o->defaultDataType");
        c.Eq(o->charset, "StringFilterProfile.charset.90", "o->charset");
        c.Eq(o->transactionTimeOut, 3000000091u, "o->transactionTimeOut");
        c.Size(o->filterList.item.size(), 1, "o->filterList.item");
        if (o->filterList.item.size() > 0) {
        c.Eq(o->filterList.item[0].command, 220, "o->filterList.item[0].command");
        c.Eq(o->filterList.item[0].expressionType, 221, "o->filterList.item[0].expressionType");
        c.Eq(o->filterList.item[0].source, "FilterItem.source.94", "o->filterList.item[0].source");
        c.Eq(o->filterList.item[0].target, "FilterItem.target.95", "o->filterList.item[0].target");
        }
        c.Size(o->tagList.item.size(), 1, "o->tagList.item");
        if (o->tagList.item.size() > 0) {
        c.Eq(o->tagList.item[0].name, "TagItem.name.96", "o->tagList.item[0].name");
        c.Eq(o->tagList.item[0].preTag, "TagItem.preTag.97", "o->tagList.item[0].preTag");
        c.Eq(o->tagList.item[0].tagData, "TagItem.tagData.98", "o->tagList.item[0].tagData");
        c.Eq(o->tagList.item[0].postTag, "TagItem.postTag.99", "o->tagList.item[0].postTag");
        c.Eq(o->tagList.item[0].format, 228, "o->tagList.item[0].format");
        c.Eq(o->tagList.item[0].color, 3000000101u, "o->tagList.item[0].color");
        }
    }
    // StringFilterProfileList holds pointers; the listed profile's filterList and tagList are both
    // empty.
    if (const auto* o = c.Get<mg::StringFilterProfileList>("StringFilterProfileList", SOAP_TYPE_XavoVorunManagementService_StringFilterProfileList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->id, 5000000102ull, "o->item[0]->id");
        c.Eq(o->item[0]->info, "SysConfigBasicDetailItem.info.103", "o->item[0]->info");
        c.Eq(o->item[0]->name, "SysConfigBasicDetailItem.name.104", "o->item[0]->name");
        c.Eq(o->item[0]->defaultDataType, 233, "o->item[0]->defaultDataType");
        c.Eq(o->item[0]->charset, "StringFilterProfile.charset.106", "o->item[0]->charset");
        c.Eq(o->item[0]->transactionTimeOut, 3000000107u, "o->item[0]->transactionTimeOut");
        c.Size(o->item[0]->filterList.item.size(), 0, "o->item[0]->filterList.item");
        c.Size(o->item[0]->tagList.item.size(), 0, "o->item[0]->tagList.item");
        }
    }
    // MetadataNodeTreeItem pairs a 64-bit sourceDeviceId with a sourceNodeList of pointers, its
    // one element checked through the Entity six only, 109 to 114.
    if (const auto* o = c.Get<mg::MetadataNodeTreeItem>("MetadataNodeTreeItem", SOAP_TYPE_XavoVorunManagementService_MetadataNodeTreeItem)) {
        c.Eq(o->sourceDeviceId, 5000000108ull, "o->sourceDeviceId");
        c.Size(o->sourceNodeList.item.size(), 1, "o->sourceNodeList.item");
        if (o->sourceNodeList.item.size() > 0) {
        c.Ptr(o->sourceNodeList.item[0]->parentId, "o->sourceNodeList.item[0]->parentId");
        if (o->sourceNodeList.item[0]->parentId) c.Eq(*o->sourceNodeList.item[0]->parentId, 5000000109ull, "*o->sourceNodeList.item[0]->parentId");
        c.Eq(o->sourceNodeList.item[0]->id, 5000000110ull, "o->sourceNodeList.item[0]->id");
        c.Eq(o->sourceNodeList.item[0]->name, "Entity.name.111", "o->sourceNodeList.item[0]->name");
        c.Eq(o->sourceNodeList.item[0]->enable, true, "o->sourceNodeList.item[0]->enable");
        c.Eq(o->sourceNodeList.item[0]->info, "Entity.info.113", "o->sourceNodeList.item[0]->info");
        c.Eq(o->sourceNodeList.item[0]->uiOrder, 3000000114u, "o->sourceNodeList.item[0]->uiOrder");
        }
    }
    // MetadataNodeTreeList holds values; the listed item's sourceNodeList is empty.
    if (const auto* o = c.Get<mg::MetadataNodeTreeList>("MetadataNodeTreeList", SOAP_TYPE_XavoVorunManagementService_MetadataNodeTreeList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].sourceDeviceId, 5000000115ull, "o->item[0].sourceDeviceId");
        c.Size(o->item[0].sourceNodeList.item.size(), 0, "o->item[0].sourceNodeList.item");
        }
    }
    // MetadataDisplayZone holds four floats, 116.5 to 119.5.
    if (const auto* o = c.Get<mg::MetadataDisplayZone>("MetadataDisplayZone", SOAP_TYPE_XavoVorunManagementService_MetadataDisplayZone)) {
        c.Eq(o->top, 116.5f, "o->top");
        c.Eq(o->left, 117.5f, "o->left");
        c.Eq(o->width, 118.5f, "o->width");
        c.Eq(o->height, 119.5f, "o->height");
    }
    // MetadataOSDInfo holds font, fontSize, a boldFace flag at 122, three unsigned colours,
    // another flag at 126, two display values and an embedded displayZone at 129.5 to 132.5.
    if (const auto* o = c.Get<mg::MetadataOSDInfo>("MetadataOSDInfo", SOAP_TYPE_XavoVorunManagementService_MetadataOSDInfo)) {
        c.Eq(o->font, "MetadataOSDInfo.font.120", "o->font");
        c.Eq(o->fontSize, 3000000121u, "o->fontSize");
        c.Eq(o->boldFace, true, "o->boldFace");
        c.Eq(o->textColor, 3000000123u, "o->textColor");
        c.Eq(o->textEdgeColor, 3000000124u, "o->textEdgeColor");
        c.Eq(o->backgroundColor, 3000000125u, "o->backgroundColor");
        c.Eq(o->displayWithAssociateCamera, true, "o->displayWithAssociateCamera");
        c.Eq(o->displayFreshMode, 3000000127u, "o->displayFreshMode");
        c.Eq(o->displayTimeout, 3000000128u, "o->displayTimeout");
        c.Eq(o->displayZone.top, 129.5f, "o->displayZone.top");
        c.Eq(o->displayZone.left, 130.5f, "o->displayZone.left");
        c.Eq(o->displayZone.width, 131.5f, "o->displayZone.width");
        c.Eq(o->displayZone.height, 132.5f, "o->displayZone.height");
    }
    // MetadataNodeInfo holds deviceId, two flags with a filter profile id between them,
    // retentionDays, one attributed schedule, and an embedded osdInfo, 140 to 152.
    if (const auto* o = c.Get<mg::MetadataNodeInfo>("MetadataNodeInfo", SOAP_TYPE_XavoVorunManagementService_MetadataNodeInfo)) {
        c.Eq(o->deviceId, 5000000133ull, "o->deviceId");
        c.Eq(o->useDefaultFilterProfile, true, "o->useDefaultFilterProfile");
        c.Eq(o->dbFilterProfileId, 5000000135ull, "o->dbFilterProfileId");
        c.Eq(o->individualRetention, true, "o->individualRetention");
        c.Eq(o->retentionDays, 3000000137u, "o->retentionDays");
        c.Size(o->schedules.item.size(), 1, "o->schedules.item");
        if (o->schedules.item.size() > 0) {
        c.Eq(o->schedules.item[0].scheduleId, 5000000138ull, "o->schedules.item[0].scheduleId");
        c.Eq(o->schedules.item[0].attribute, 3000000139u, "o->schedules.item[0].attribute");
        }
        c.Eq(o->osdInfo.font, "MetadataOSDInfo.font.140", "o->osdInfo.font");
        c.Eq(o->osdInfo.fontSize, 3000000141u, "o->osdInfo.fontSize");
        c.Eq(o->osdInfo.boldFace, true, "o->osdInfo.boldFace");
        c.Eq(o->osdInfo.textColor, 3000000143u, "o->osdInfo.textColor");
        c.Eq(o->osdInfo.textEdgeColor, 3000000144u, "o->osdInfo.textEdgeColor");
        c.Eq(o->osdInfo.backgroundColor, 3000000145u, "o->osdInfo.backgroundColor");
        c.Eq(o->osdInfo.displayWithAssociateCamera, true, "o->osdInfo.displayWithAssociateCamera");
        c.Eq(o->osdInfo.displayFreshMode, 3000000147u, "o->osdInfo.displayFreshMode");
        c.Eq(o->osdInfo.displayTimeout, 3000000148u, "o->osdInfo.displayTimeout");
        c.Eq(o->osdInfo.displayZone.top, 149.5f, "o->osdInfo.displayZone.top");
        c.Eq(o->osdInfo.displayZone.left, 150.5f, "o->osdInfo.displayZone.left");
        c.Eq(o->osdInfo.displayZone.width, 151.5f, "o->osdInfo.displayZone.width");
        c.Eq(o->osdInfo.displayZone.height, 152.5f, "o->osdInfo.displayZone.height");
    }
    // MetadataNodeInfoList holds values; the listed item's schedules is empty, but its osdInfo,
    // being embedded by value, is still filled, 158 to 170.
    if (const auto* o = c.Get<mg::MetadataNodeInfoList>("MetadataNodeInfoList", SOAP_TYPE_XavoVorunManagementService_MetadataNodeInfoList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].deviceId, 5000000153ull, "o->item[0].deviceId");
        c.Eq(o->item[0].useDefaultFilterProfile, true, "o->item[0].useDefaultFilterProfile");
        c.Eq(o->item[0].dbFilterProfileId, 5000000155ull, "o->item[0].dbFilterProfileId");
        c.Eq(o->item[0].individualRetention, true, "o->item[0].individualRetention");
        c.Eq(o->item[0].retentionDays, 3000000157u, "o->item[0].retentionDays");
        c.Size(o->item[0].schedules.item.size(), 0, "o->item[0].schedules.item");
        c.Eq(o->item[0].osdInfo.font, "MetadataOSDInfo.font.158", "o->item[0].osdInfo.font");
        c.Eq(o->item[0].osdInfo.fontSize, 3000000159u, "o->item[0].osdInfo.fontSize");
        c.Eq(o->item[0].osdInfo.boldFace, true, "o->item[0].osdInfo.boldFace");
        c.Eq(o->item[0].osdInfo.textColor, 3000000161u, "o->item[0].osdInfo.textColor");
        c.Eq(o->item[0].osdInfo.textEdgeColor, 3000000162u, "o->item[0].osdInfo.textEdgeColor");
        c.Eq(o->item[0].osdInfo.backgroundColor, 3000000163u, "o->item[0].osdInfo.backgroundColor");
        c.Eq(o->item[0].osdInfo.displayWithAssociateCamera, true, "o->item[0].osdInfo.displayWithAssociateCamera");
        c.Eq(o->item[0].osdInfo.displayFreshMode, 3000000165u, "o->item[0].osdInfo.displayFreshMode");
        c.Eq(o->item[0].osdInfo.displayTimeout, 3000000166u, "o->item[0].osdInfo.displayTimeout");
        c.Eq(o->item[0].osdInfo.displayZone.top, 167.5f, "o->item[0].osdInfo.displayZone.top");
        c.Eq(o->item[0].osdInfo.displayZone.left, 168.5f, "o->item[0].osdInfo.displayZone.left");
        c.Eq(o->item[0].osdInfo.displayZone.width, 169.5f, "o->item[0].osdInfo.displayZone.width");
        c.Eq(o->item[0].osdInfo.displayZone.height, 170.5f, "o->item[0].osdInfo.displayZone.height");
        }
    }
    // SourceNodeSpecInfoItem embeds buildInStringFilterProfile by value, so at top level both its
    // filterList and tagList hold one element; its defaultDataType is compared against 177.
    if (const auto* o = c.Get<mg::SourceNodeSpecInfoItem>("SourceNodeSpecInfoItem", SOAP_TYPE_XavoVorunManagementService_SourceNodeSpecInfoItem)) {
        c.Eq(o->pluginNodeId, "SourceNodeSpecInfoItem.pluginNodeId.171", "o->pluginNodeId");
        c.Size(o->supportEventIdList.id.size(), 2, "o->supportEventIdList.id");
        if (o->supportEventIdList.id.size() > 0) c.Eq(o->supportEventIdList.id[0], 3000000172u, "o->supportEventIdList.id[0]");
        if (o->supportEventIdList.id.size() > 1) c.Eq(o->supportEventIdList.id[1], 3000000173u, "o->supportEventIdList.id[1]");
        c.Eq(o->buildInStringFilterProfile.id, 5000000174ull, "o->buildInStringFilterProfile.id");
        c.Eq(o->buildInStringFilterProfile.info, "SysConfigBasicDetailItem.info.175", "o->buildInStringFilterProfile.info");
        c.Eq(o->buildInStringFilterProfile.name, "SysConfigBasicDetailItem.name.176", "o->buildInStringFilterProfile.name");
        c.Eq(o->buildInStringFilterProfile.defaultDataType, 177, "o->buildInStringFilterProfile.defaultDataType");
        c.Eq(o->buildInStringFilterProfile.charset, "StringFilterProfile.charset.178", "o->buildInStringFilterProfile.charset");
        c.Eq(o->buildInStringFilterProfile.transactionTimeOut, 3000000179u, "o->buildInStringFilterProfile.transactionTimeOut");
        c.Size(o->buildInStringFilterProfile.filterList.item.size(), 1, "o->buildInStringFilterProfile.filterList.item");
        if (o->buildInStringFilterProfile.filterList.item.size() > 0) {
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].command, 180, "o->buildInStringFilterProfile.filterList.item[0].command");
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].expressionType, 181, "o->buildInStringFilterProfile.filterList.item[0].expressionType");
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].source, "FilterItem.source.182", "o->buildInStringFilterProfile.filterList.item[0].source");
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].target, "FilterItem.target.183", "o->buildInStringFilterProfile.filterList.item[0].target");
        }
        c.Size(o->buildInStringFilterProfile.tagList.item.size(), 1, "o->buildInStringFilterProfile.tagList.item");
        if (o->buildInStringFilterProfile.tagList.item.size() > 0) {
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].name, "TagItem.name.184", "o->buildInStringFilterProfile.tagList.item[0].name");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].preTag, "TagItem.preTag.185", "o->buildInStringFilterProfile.tagList.item[0].preTag");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].tagData, "TagItem.tagData.186", "o->buildInStringFilterProfile.tagList.item[0].tagData");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].postTag, "TagItem.postTag.187", "o->buildInStringFilterProfile.tagList.item[0].postTag");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].format, 188, "o->buildInStringFilterProfile.tagList.item[0].format");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].color, 3000000189u, "o->buildInStringFilterProfile.tagList.item[0].color");
        }
    }
    // The element name SourceNodeSpecInfoItem-V2 keeps the hyphen while the C++ type and SOAP_TYPE
    // constant use _V2; V2 adds a selfPredefinedEventIdList of id/name pairs (193, 194) ahead of
    // the embedded profile.
    if (const auto* o = c.Get<mg::SourceNodeSpecInfoItem_V2>("SourceNodeSpecInfoItem-V2", SOAP_TYPE_XavoVorunManagementService_SourceNodeSpecInfoItem_V2)) {
        c.Eq(o->pluginNodeId, "SourceNodeSpecInfoItem-V2.pluginNodeId.190", "o->pluginNodeId");
        c.Size(o->supportEventIdList.id.size(), 2, "o->supportEventIdList.id");
        if (o->supportEventIdList.id.size() > 0) c.Eq(o->supportEventIdList.id[0], 3000000191u, "o->supportEventIdList.id[0]");
        if (o->supportEventIdList.id.size() > 1) c.Eq(o->supportEventIdList.id[1], 3000000192u, "o->supportEventIdList.id[1]");
        c.Size(o->selfPredefinedEventIdList.item.size(), 1, "o->selfPredefinedEventIdList.item");
        if (o->selfPredefinedEventIdList.item.size() > 0) {
        c.Eq(o->selfPredefinedEventIdList.item[0].id, 3000000193u, "o->selfPredefinedEventIdList.item[0].id");
        c.Eq(o->selfPredefinedEventIdList.item[0].name, "BIT32-ID-Name-PairItem.name.194", "o->selfPredefinedEventIdList.item[0].name");
        }
        c.Eq(o->buildInStringFilterProfile.id, 5000000195ull, "o->buildInStringFilterProfile.id");
        c.Eq(o->buildInStringFilterProfile.info, "SysConfigBasicDetailItem.info.196", "o->buildInStringFilterProfile.info");
        c.Eq(o->buildInStringFilterProfile.name, "SysConfigBasicDetailItem.name.197", "o->buildInStringFilterProfile.name");
        c.Eq(o->buildInStringFilterProfile.defaultDataType, 198, "o->buildInStringFilterProfile.defaultDataType");
        c.Eq(o->buildInStringFilterProfile.charset, "StringFilterProfile.charset.199", "o->buildInStringFilterProfile.charset");
        c.Eq(o->buildInStringFilterProfile.transactionTimeOut, 3000000200u, "o->buildInStringFilterProfile.transactionTimeOut");
        c.Size(o->buildInStringFilterProfile.filterList.item.size(), 1, "o->buildInStringFilterProfile.filterList.item");
        if (o->buildInStringFilterProfile.filterList.item.size() > 0) {
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].command, 201, "o->buildInStringFilterProfile.filterList.item[0].command");
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].expressionType, 202, "o->buildInStringFilterProfile.filterList.item[0].expressionType");
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].source, "FilterItem.source.203", "o->buildInStringFilterProfile.filterList.item[0].source");
        c.Eq(o->buildInStringFilterProfile.filterList.item[0].target, "FilterItem.target.204", "o->buildInStringFilterProfile.filterList.item[0].target");
        }
        c.Size(o->buildInStringFilterProfile.tagList.item.size(), 1, "o->buildInStringFilterProfile.tagList.item");
        if (o->buildInStringFilterProfile.tagList.item.size() > 0) {
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].name, "TagItem.name.205", "o->buildInStringFilterProfile.tagList.item[0].name");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].preTag, "TagItem.preTag.206", "o->buildInStringFilterProfile.tagList.item[0].preTag");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].tagData, "TagItem.tagData.207", "o->buildInStringFilterProfile.tagList.item[0].tagData");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].postTag, "TagItem.postTag.208", "o->buildInStringFilterProfile.tagList.item[0].postTag");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].format, 209, "o->buildInStringFilterProfile.tagList.item[0].format");
        c.Eq(o->buildInStringFilterProfile.tagList.item[0].color, 3000000210u, "o->buildInStringFilterProfile.tagList.item[0].color");
        }
    }
    // SourceNodeSpecList holds values; inside the listed spec the embedded profile is filled but
    // its filterList and tagList are empty.
    if (const auto* o = c.Get<mg::SourceNodeSpecList>("SourceNodeSpecList", SOAP_TYPE_XavoVorunManagementService_SourceNodeSpecList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].pluginNodeId, "SourceNodeSpecInfoItem.pluginNodeId.211", "o->item[0].pluginNodeId");
        c.Size(o->item[0].supportEventIdList.id.size(), 2, "o->item[0].supportEventIdList.id");
        if (o->item[0].supportEventIdList.id.size() > 0) c.Eq(o->item[0].supportEventIdList.id[0], 3000000212u, "o->item[0].supportEventIdList.id[0]");
        if (o->item[0].supportEventIdList.id.size() > 1) c.Eq(o->item[0].supportEventIdList.id[1], 3000000213u, "o->item[0].supportEventIdList.id[1]");
        c.Eq(o->item[0].buildInStringFilterProfile.id, 5000000214ull, "o->item[0].buildInStringFilterProfile.id");
        c.Eq(o->item[0].buildInStringFilterProfile.info, "SysConfigBasicDetailItem.info.215", "o->item[0].buildInStringFilterProfile.info");
        c.Eq(o->item[0].buildInStringFilterProfile.name, "SysConfigBasicDetailItem.name.216", "o->item[0].buildInStringFilterProfile.name");
        c.Eq(o->item[0].buildInStringFilterProfile.defaultDataType, 217, "o->item[0].buildInStringFilterProfile.defaultDataType");
        c.Eq(o->item[0].buildInStringFilterProfile.charset, "StringFilterProfile.charset.218", "o->item[0].buildInStringFilterProfile.charset");
        c.Eq(o->item[0].buildInStringFilterProfile.transactionTimeOut, 3000000219u, "o->item[0].buildInStringFilterProfile.transactionTimeOut");
        c.Size(o->item[0].buildInStringFilterProfile.filterList.item.size(), 0, "o->item[0].buildInStringFilterProfile.filterList.item");
        c.Size(o->item[0].buildInStringFilterProfile.tagList.item.size(), 0, "o->item[0].buildInStringFilterProfile.tagList.item");
        }
    }
    // SourceNodeSpecList-V2 holds values; the listed spec's pair list and the profile's two lists
    // are all empty, and the plain event id list keeps two entries.
    if (const auto* o = c.Get<mg::SourceNodeSpecList_V2>("SourceNodeSpecList-V2", SOAP_TYPE_XavoVorunManagementService_SourceNodeSpecList_V2)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].pluginNodeId, "SourceNodeSpecInfoItem-V2.pluginNodeId.220", "o->item[0].pluginNodeId");
        c.Size(o->item[0].supportEventIdList.id.size(), 2, "o->item[0].supportEventIdList.id");
        if (o->item[0].supportEventIdList.id.size() > 0) c.Eq(o->item[0].supportEventIdList.id[0], 3000000221u, "o->item[0].supportEventIdList.id[0]");
        if (o->item[0].supportEventIdList.id.size() > 1) c.Eq(o->item[0].supportEventIdList.id[1], 3000000222u, "o->item[0].supportEventIdList.id[1]");
        c.Size(o->item[0].selfPredefinedEventIdList.item.size(), 0, "o->item[0].selfPredefinedEventIdList.item");
        c.Eq(o->item[0].buildInStringFilterProfile.id, 5000000223ull, "o->item[0].buildInStringFilterProfile.id");
        c.Eq(o->item[0].buildInStringFilterProfile.info, "SysConfigBasicDetailItem.info.224", "o->item[0].buildInStringFilterProfile.info");
        c.Eq(o->item[0].buildInStringFilterProfile.name, "SysConfigBasicDetailItem.name.225", "o->item[0].buildInStringFilterProfile.name");
        c.Eq(o->item[0].buildInStringFilterProfile.defaultDataType, 226, "o->item[0].buildInStringFilterProfile.defaultDataType");
        c.Eq(o->item[0].buildInStringFilterProfile.charset, "StringFilterProfile.charset.227", "o->item[0].buildInStringFilterProfile.charset");
        c.Eq(o->item[0].buildInStringFilterProfile.transactionTimeOut, 3000000228u, "o->item[0].buildInStringFilterProfile.transactionTimeOut");
        c.Size(o->item[0].buildInStringFilterProfile.filterList.item.size(), 0, "o->item[0].buildInStringFilterProfile.filterList.item");
        c.Size(o->item[0].buildInStringFilterProfile.tagList.item.size(), 0, "o->item[0].buildInStringFilterProfile.tagList.item");
        }
    }
    // ParentChildMapItem holds three strings, unsigned maxAmount and minAmount (232, 233) and a
    // plain list of two child node id strings.
    if (const auto* o = c.Get<mg::ParentChildMapItem>("ParentChildMapItem", SOAP_TYPE_XavoVorunManagementService_ParentChildMapItem)) {
        c.Eq(o->pluginNodeId, "ParentChildMapItem.pluginNodeId.229", "o->pluginNodeId");
        c.Eq(o->displayName, "ParentChildMapItem.displayName.230", "o->displayName");
        c.Eq(o->info, "ParentChildMapItem.info.231", "o->info");
        c.Eq(o->maxAmount, 3000000232u, "o->maxAmount");
        c.Eq(o->minAmount, 3000000233u, "o->minAmount");
        c.Size(o->childPluginNodeIdList.item.size(), 2, "o->childPluginNodeIdList.item");
        if (o->childPluginNodeIdList.item.size() > 0) c.Eq(o->childPluginNodeIdList.item[0], "stringList.item.234", "o->childPluginNodeIdList.item[0]");
        if (o->childPluginNodeIdList.item.size() > 1) c.Eq(o->childPluginNodeIdList.item[1], "stringList.item.235", "o->childPluginNodeIdList.item[1]");
    }
    // ParentChildMapList holds values; the child node id list keeps both strings, 241 and 242.
    if (const auto* o = c.Get<mg::ParentChildMapList>("ParentChildMapList", SOAP_TYPE_XavoVorunManagementService_ParentChildMapList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].pluginNodeId, "ParentChildMapItem.pluginNodeId.236", "o->item[0].pluginNodeId");
        c.Eq(o->item[0].displayName, "ParentChildMapItem.displayName.237", "o->item[0].displayName");
        c.Eq(o->item[0].info, "ParentChildMapItem.info.238", "o->item[0].info");
        c.Eq(o->item[0].maxAmount, 3000000239u, "o->item[0].maxAmount");
        c.Eq(o->item[0].minAmount, 3000000240u, "o->item[0].minAmount");
        c.Size(o->item[0].childPluginNodeIdList.item.size(), 2, "o->item[0].childPluginNodeIdList.item");
        if (o->item[0].childPluginNodeIdList.item.size() > 0) c.Eq(o->item[0].childPluginNodeIdList.item[0], "stringList.item.241", "o->item[0].childPluginNodeIdList.item[0]");
        if (o->item[0].childPluginNodeIdList.item.size() > 1) c.Eq(o->item[0].childPluginNodeIdList.item[1], "stringList.item.242", "o->item[0].childPluginNodeIdList.item[1]");
        }
    }
    // SourceNodeRelation holds a plain list of two root node id strings and a parentChildMapList
    // whose one element carries its own two child ids.
    if (const auto* o = c.Get<mg::SourceNodeRelation>("SourceNodeRelation", SOAP_TYPE_XavoVorunManagementService_SourceNodeRelation)) {
        c.Size(o->rootPluginNodeIdList.item.size(), 2, "o->rootPluginNodeIdList.item");
        if (o->rootPluginNodeIdList.item.size() > 0) c.Eq(o->rootPluginNodeIdList.item[0], "stringList.item.243", "o->rootPluginNodeIdList.item[0]");
        if (o->rootPluginNodeIdList.item.size() > 1) c.Eq(o->rootPluginNodeIdList.item[1], "stringList.item.244", "o->rootPluginNodeIdList.item[1]");
        c.Size(o->parentChildMapList.item.size(), 1, "o->parentChildMapList.item");
        if (o->parentChildMapList.item.size() > 0) {
        c.Eq(o->parentChildMapList.item[0].pluginNodeId, "ParentChildMapItem.pluginNodeId.245", "o->parentChildMapList.item[0].pluginNodeId");
        c.Eq(o->parentChildMapList.item[0].displayName, "ParentChildMapItem.displayName.246", "o->parentChildMapList.item[0].displayName");
        c.Eq(o->parentChildMapList.item[0].info, "ParentChildMapItem.info.247", "o->parentChildMapList.item[0].info");
        c.Eq(o->parentChildMapList.item[0].maxAmount, 3000000248u, "o->parentChildMapList.item[0].maxAmount");
        c.Eq(o->parentChildMapList.item[0].minAmount, 3000000249u, "o->parentChildMapList.item[0].minAmount");
        c.Size(o->parentChildMapList.item[0].childPluginNodeIdList.item.size(), 2, "o->parentChildMapList.item[0].childPluginNodeIdList.item");
        if (o->parentChildMapList.item[0].childPluginNodeIdList.item.size() > 0) c.Eq(o->parentChildMapList.item[0].childPluginNodeIdList.item[0], "stringList.item.250", "o->parentChildMapList.item[0].childPluginNodeIdList.item[0]");
        if (o->parentChildMapList.item[0].childPluginNodeIdList.item.size() > 1) c.Eq(o->parentChildMapList.item[0].childPluginNodeIdList.item[1], "stringList.item.251", "o->parentChildMapList.item[0].childPluginNodeIdList.item[1]");
        }
    }
    // PluginData holds six strings, 252 to 257, compared with Eq.
    if (const auto* o = c.Get<mg::PluginData>("PluginData", SOAP_TYPE_XavoVorunManagementService_PluginData)) {
        c.Eq(o->version, "PluginData.version.252", "o->version");
        c.Eq(o->displayName, "PluginData.displayName.253", "o->displayName");
        c.Eq(o->info, "PluginData.info.254", "o->info");
        c.Eq(o->vender, "PluginData.vender.255", "o->vender");
        c.Eq(o->model, "PluginData.model.256", "o->model");
        c.Eq(o->manufacturer, "PluginData.manufacturer.257", "o->manufacturer");
    }
    // SourceDeviceData holds displayName, info, a plain list of two event ids and an unsigned
    // maxCustomEvent at 262.
    if (const auto* o = c.Get<mg::SourceDeviceData>("SourceDeviceData", SOAP_TYPE_XavoVorunManagementService_SourceDeviceData)) {
        c.Eq(o->displayName, "SourceDeviceData.displayName.258", "o->displayName");
        c.Eq(o->info, "SourceDeviceData.info.259", "o->info");
        c.Size(o->supportEventIdList.id.size(), 2, "o->supportEventIdList.id");
        if (o->supportEventIdList.id.size() > 0) c.Eq(o->supportEventIdList.id[0], 3000000260u, "o->supportEventIdList.id[0]");
        if (o->supportEventIdList.id.size() > 1) c.Eq(o->supportEventIdList.id[1], 3000000261u, "o->supportEventIdList.id[1]");
        c.Eq(o->maxCustomEvent, 3000000262u, "o->maxCustomEvent");
    }
    // SourceDeviceData-V2 adds a selfPredefinedEventIdList of id/name pairs (267, 268) before
    // maxCustomEvent at 269.
    if (const auto* o = c.Get<mg::SourceDeviceData_V2>("SourceDeviceData-V2", SOAP_TYPE_XavoVorunManagementService_SourceDeviceData_V2)) {
        c.Eq(o->displayName, "SourceDeviceData-V2.displayName.263", "o->displayName");
        c.Eq(o->info, "SourceDeviceData-V2.info.264", "o->info");
        c.Size(o->supportEventIdList.id.size(), 2, "o->supportEventIdList.id");
        if (o->supportEventIdList.id.size() > 0) c.Eq(o->supportEventIdList.id[0], 3000000265u, "o->supportEventIdList.id[0]");
        if (o->supportEventIdList.id.size() > 1) c.Eq(o->supportEventIdList.id[1], 3000000266u, "o->supportEventIdList.id[1]");
        c.Size(o->selfPredefinedEventIdList.item.size(), 1, "o->selfPredefinedEventIdList.item");
        if (o->selfPredefinedEventIdList.item.size() > 0) {
        c.Eq(o->selfPredefinedEventIdList.item[0].id, 3000000267u, "o->selfPredefinedEventIdList.item[0].id");
        c.Eq(o->selfPredefinedEventIdList.item[0].name, "BIT32-ID-Name-PairItem.name.268", "o->selfPredefinedEventIdList.item[0].name");
        }
        c.Eq(o->maxCustomEvent, 3000000269u, "o->maxCustomEvent");
    }
    // SupportMetadataPluginItem embeds PluginData, SourceDeviceData, SourceNodeRelation and a
    // sourceNodeSpecList. Its one node spec sits in a list, so that spec's profile lists are
    // empty, while the plain lists at every level here keep two entries.
    if (const auto* o = c.Get<mg::SupportMetadataPluginItem>("SupportMetadataPluginItem", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginItem)) {
        c.Eq(o->pluginId, "SupportMetadataPluginItem.pluginId.270", "o->pluginId");
        c.Eq(o->isDefault, true, "o->isDefault");
        c.Eq(o->licenseType, "SupportMetadataPluginItem.licenseType.272", "o->licenseType");
        c.Eq(o->licenseName, "SupportMetadataPluginItem.licenseName.273", "o->licenseName");
        c.Eq(o->pluginData.version, "PluginData.version.274", "o->pluginData.version");
        c.Eq(o->pluginData.displayName, "PluginData.displayName.275", "o->pluginData.displayName");
        c.Eq(o->pluginData.info, "PluginData.info.276", "o->pluginData.info");
        c.Eq(o->pluginData.vender, "PluginData.vender.277", "o->pluginData.vender");
        c.Eq(o->pluginData.model, "PluginData.model.278", "o->pluginData.model");
        c.Eq(o->pluginData.manufacturer, "PluginData.manufacturer.279", "o->pluginData.manufacturer");
        c.Eq(o->sourceDeviceData.displayName, "SourceDeviceData.displayName.280", "o->sourceDeviceData.displayName");
        c.Eq(o->sourceDeviceData.info, "SourceDeviceData.info.281", "o->sourceDeviceData.info");
        c.Size(o->sourceDeviceData.supportEventIdList.id.size(), 2, "o->sourceDeviceData.supportEventIdList.id");
        if (o->sourceDeviceData.supportEventIdList.id.size() > 0) c.Eq(o->sourceDeviceData.supportEventIdList.id[0], 3000000282u, "o->sourceDeviceData.supportEventIdList.id[0]");
        if (o->sourceDeviceData.supportEventIdList.id.size() > 1) c.Eq(o->sourceDeviceData.supportEventIdList.id[1], 3000000283u, "o->sourceDeviceData.supportEventIdList.id[1]");
        c.Eq(o->sourceDeviceData.maxCustomEvent, 3000000284u, "o->sourceDeviceData.maxCustomEvent");
        c.Size(o->sourceNodeRelation.rootPluginNodeIdList.item.size(), 2, "o->sourceNodeRelation.rootPluginNodeIdList.item");
        if (o->sourceNodeRelation.rootPluginNodeIdList.item.size() > 0) c.Eq(o->sourceNodeRelation.rootPluginNodeIdList.item[0], "stringList.item.285", "o->sourceNodeRelation.rootPluginNodeIdList.item[0]");
        if (o->sourceNodeRelation.rootPluginNodeIdList.item.size() > 1) c.Eq(o->sourceNodeRelation.rootPluginNodeIdList.item[1], "stringList.item.286", "o->sourceNodeRelation.rootPluginNodeIdList.item[1]");
        c.Size(o->sourceNodeRelation.parentChildMapList.item.size(), 1, "o->sourceNodeRelation.parentChildMapList.item");
        if (o->sourceNodeRelation.parentChildMapList.item.size() > 0) {
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].pluginNodeId, "ParentChildMapItem.pluginNodeId.287", "o->sourceNodeRelation.parentChildMapList.item[0].pluginNodeId");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].displayName, "ParentChildMapItem.displayName.288", "o->sourceNodeRelation.parentChildMapList.item[0].displayName");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].info, "ParentChildMapItem.info.289", "o->sourceNodeRelation.parentChildMapList.item[0].info");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].maxAmount, 3000000290u, "o->sourceNodeRelation.parentChildMapList.item[0].maxAmount");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].minAmount, 3000000291u, "o->sourceNodeRelation.parentChildMapList.item[0].minAmount");
        c.Size(o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item.size(), 2, "o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item");
        if (o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item.size() > 0) c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[0], "stringList.item.292", "o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[0]");
        if (o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item.size() > 1) c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[1], "stringList.item.293", "o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[1]");
        }
        c.Size(o->sourceNodeSpecList.item.size(), 1, "o->sourceNodeSpecList.item");
        if (o->sourceNodeSpecList.item.size() > 0) {
        c.Eq(o->sourceNodeSpecList.item[0].pluginNodeId, "SourceNodeSpecInfoItem.pluginNodeId.294", "o->sourceNodeSpecList.item[0].pluginNodeId");
        c.Size(o->sourceNodeSpecList.item[0].supportEventIdList.id.size(), 2, "o->sourceNodeSpecList.item[0].supportEventIdList.id");
        if (o->sourceNodeSpecList.item[0].supportEventIdList.id.size() > 0) c.Eq(o->sourceNodeSpecList.item[0].supportEventIdList.id[0], 3000000295u, "o->sourceNodeSpecList.item[0].supportEventIdList.id[0]");
        if (o->sourceNodeSpecList.item[0].supportEventIdList.id.size() > 1) c.Eq(o->sourceNodeSpecList.item[0].supportEventIdList.id[1], 3000000296u, "o->sourceNodeSpecList.item[0].supportEventIdList.id[1]");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.id, 5000000297ull, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.id");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.info, "SysConfigBasicDetailItem.info.298", "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.info");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.name, "SysConfigBasicDetailItem.name.299", "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.name");
        // This nested profile's defaultDataType is compared against 172, a small integer unrelated
        // to the 300-range serials around it.
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.defaultDataType, 172, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.defaultDataType");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.charset, "StringFilterProfile.charset.301", "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.charset");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.transactionTimeOut, 3000000302u, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.transactionTimeOut");
        c.Size(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.filterList.item.size(), 0, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.filterList.item");
        c.Size(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.tagList.item.size(), 0, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.tagList.item");
        }
    }
    // SupportMetadataPluginItem-V2 adds eventSourceId after pluginId, compared against 4000000304,
    // a 4000000000 base used only by this member.
    if (const auto* o = c.Get<mg::SupportMetadataPluginItem_V2>("SupportMetadataPluginItem-V2", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginItem_V2)) {
        c.Eq(o->pluginId, "SupportMetadataPluginItem-V2.pluginId.303", "o->pluginId");
        // eventSourceId is the only leaf compared against the 4000000000 base, unlike the
        // 3000000000 base of the other unsigned members.
        c.Eq(o->eventSourceId, 4000000304u, "o->eventSourceId");
        c.Eq(o->isDefault, true, "o->isDefault");
        c.Eq(o->licenseType, "SupportMetadataPluginItem-V2.licenseType.306", "o->licenseType");
        c.Eq(o->licenseName, "SupportMetadataPluginItem-V2.licenseName.307", "o->licenseName");
        c.Eq(o->pluginData.version, "PluginData.version.308", "o->pluginData.version");
        c.Eq(o->pluginData.displayName, "PluginData.displayName.309", "o->pluginData.displayName");
        c.Eq(o->pluginData.info, "PluginData.info.310", "o->pluginData.info");
        c.Eq(o->pluginData.vender, "PluginData.vender.311", "o->pluginData.vender");
        c.Eq(o->pluginData.model, "PluginData.model.312", "o->pluginData.model");
        c.Eq(o->pluginData.manufacturer, "PluginData.manufacturer.313", "o->pluginData.manufacturer");
        c.Eq(o->sourceDeviceData.displayName, "SourceDeviceData-V2.displayName.314", "o->sourceDeviceData.displayName");
        c.Eq(o->sourceDeviceData.info, "SourceDeviceData-V2.info.315", "o->sourceDeviceData.info");
        c.Size(o->sourceDeviceData.supportEventIdList.id.size(), 2, "o->sourceDeviceData.supportEventIdList.id");
        if (o->sourceDeviceData.supportEventIdList.id.size() > 0) c.Eq(o->sourceDeviceData.supportEventIdList.id[0], 3000000316u, "o->sourceDeviceData.supportEventIdList.id[0]");
        if (o->sourceDeviceData.supportEventIdList.id.size() > 1) c.Eq(o->sourceDeviceData.supportEventIdList.id[1], 3000000317u, "o->sourceDeviceData.supportEventIdList.id[1]");
        c.Size(o->sourceDeviceData.selfPredefinedEventIdList.item.size(), 1, "o->sourceDeviceData.selfPredefinedEventIdList.item");
        if (o->sourceDeviceData.selfPredefinedEventIdList.item.size() > 0) {
        c.Eq(o->sourceDeviceData.selfPredefinedEventIdList.item[0].id, 3000000318u, "o->sourceDeviceData.selfPredefinedEventIdList.item[0].id");
        c.Eq(o->sourceDeviceData.selfPredefinedEventIdList.item[0].name, "BIT32-ID-Name-PairItem.name.319", "o->sourceDeviceData.selfPredefinedEventIdList.item[0].name");
        }
        c.Eq(o->sourceDeviceData.maxCustomEvent, 3000000320u, "o->sourceDeviceData.maxCustomEvent");
        c.Size(o->sourceNodeRelation.rootPluginNodeIdList.item.size(), 2, "o->sourceNodeRelation.rootPluginNodeIdList.item");
        if (o->sourceNodeRelation.rootPluginNodeIdList.item.size() > 0) c.Eq(o->sourceNodeRelation.rootPluginNodeIdList.item[0], "stringList.item.321", "o->sourceNodeRelation.rootPluginNodeIdList.item[0]");
        if (o->sourceNodeRelation.rootPluginNodeIdList.item.size() > 1) c.Eq(o->sourceNodeRelation.rootPluginNodeIdList.item[1], "stringList.item.322", "o->sourceNodeRelation.rootPluginNodeIdList.item[1]");
        c.Size(o->sourceNodeRelation.parentChildMapList.item.size(), 1, "o->sourceNodeRelation.parentChildMapList.item");
        if (o->sourceNodeRelation.parentChildMapList.item.size() > 0) {
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].pluginNodeId, "ParentChildMapItem.pluginNodeId.323", "o->sourceNodeRelation.parentChildMapList.item[0].pluginNodeId");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].displayName, "ParentChildMapItem.displayName.324", "o->sourceNodeRelation.parentChildMapList.item[0].displayName");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].info, "ParentChildMapItem.info.325", "o->sourceNodeRelation.parentChildMapList.item[0].info");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].maxAmount, 3000000326u, "o->sourceNodeRelation.parentChildMapList.item[0].maxAmount");
        c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].minAmount, 3000000327u, "o->sourceNodeRelation.parentChildMapList.item[0].minAmount");
        c.Size(o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item.size(), 2, "o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item");
        if (o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item.size() > 0) c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[0], "stringList.item.328", "o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[0]");
        if (o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item.size() > 1) c.Eq(o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[1], "stringList.item.329", "o->sourceNodeRelation.parentChildMapList.item[0].childPluginNodeIdList.item[1]");
        }
        c.Size(o->sourceNodeSpecList.item.size(), 1, "o->sourceNodeSpecList.item");
        if (o->sourceNodeSpecList.item.size() > 0) {
        c.Eq(o->sourceNodeSpecList.item[0].pluginNodeId, "SourceNodeSpecInfoItem-V2.pluginNodeId.330", "o->sourceNodeSpecList.item[0].pluginNodeId");
        c.Size(o->sourceNodeSpecList.item[0].supportEventIdList.id.size(), 2, "o->sourceNodeSpecList.item[0].supportEventIdList.id");
        if (o->sourceNodeSpecList.item[0].supportEventIdList.id.size() > 0) c.Eq(o->sourceNodeSpecList.item[0].supportEventIdList.id[0], 3000000331u, "o->sourceNodeSpecList.item[0].supportEventIdList.id[0]");
        if (o->sourceNodeSpecList.item[0].supportEventIdList.id.size() > 1) c.Eq(o->sourceNodeSpecList.item[0].supportEventIdList.id[1], 3000000332u, "o->sourceNodeSpecList.item[0].supportEventIdList.id[1]");
        c.Size(o->sourceNodeSpecList.item[0].selfPredefinedEventIdList.item.size(), 0, "o->sourceNodeSpecList.item[0].selfPredefinedEventIdList.item");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.id, 5000000333ull, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.id");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.info, "SysConfigBasicDetailItem.info.334", "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.info");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.name, "SysConfigBasicDetailItem.name.335", "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.name");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.defaultDataType, 208, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.defaultDataType");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.charset, "StringFilterProfile.charset.337", "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.charset");
        c.Eq(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.transactionTimeOut, 3000000338u, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.transactionTimeOut");
        c.Size(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.filterList.item.size(), 0, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.filterList.item");
        c.Size(o->sourceNodeSpecList.item[0].buildInStringFilterProfile.tagList.item.size(), 0, "o->sourceNodeSpecList.item[0].buildInStringFilterProfile.tagList.item");
        }
    }
    // SupportMetadataPluginList holds values; in the listed plugin the parentChildMapList and
    // sourceNodeSpecList are empty, while rootPluginNodeIdList, a plain list, still holds two
    // strings.
    if (const auto* o = c.Get<mg::SupportMetadataPluginList>("SupportMetadataPluginList", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].pluginId, "SupportMetadataPluginItem.pluginId.339", "o->item[0].pluginId");
        c.Eq(o->item[0].isDefault, true, "o->item[0].isDefault");
        c.Eq(o->item[0].licenseType, "SupportMetadataPluginItem.licenseType.341", "o->item[0].licenseType");
        c.Eq(o->item[0].licenseName, "SupportMetadataPluginItem.licenseName.342", "o->item[0].licenseName");
        c.Eq(o->item[0].pluginData.version, "PluginData.version.343", "o->item[0].pluginData.version");
        c.Eq(o->item[0].pluginData.displayName, "PluginData.displayName.344", "o->item[0].pluginData.displayName");
        c.Eq(o->item[0].pluginData.info, "PluginData.info.345", "o->item[0].pluginData.info");
        c.Eq(o->item[0].pluginData.vender, "PluginData.vender.346", "o->item[0].pluginData.vender");
        c.Eq(o->item[0].pluginData.model, "PluginData.model.347", "o->item[0].pluginData.model");
        c.Eq(o->item[0].pluginData.manufacturer, "PluginData.manufacturer.348", "o->item[0].pluginData.manufacturer");
        c.Eq(o->item[0].sourceDeviceData.displayName, "SourceDeviceData.displayName.349", "o->item[0].sourceDeviceData.displayName");
        c.Eq(o->item[0].sourceDeviceData.info, "SourceDeviceData.info.350", "o->item[0].sourceDeviceData.info");
        c.Size(o->item[0].sourceDeviceData.supportEventIdList.id.size(), 2, "o->item[0].sourceDeviceData.supportEventIdList.id");
        if (o->item[0].sourceDeviceData.supportEventIdList.id.size() > 0) c.Eq(o->item[0].sourceDeviceData.supportEventIdList.id[0], 3000000351u, "o->item[0].sourceDeviceData.supportEventIdList.id[0]");
        if (o->item[0].sourceDeviceData.supportEventIdList.id.size() > 1) c.Eq(o->item[0].sourceDeviceData.supportEventIdList.id[1], 3000000352u, "o->item[0].sourceDeviceData.supportEventIdList.id[1]");
        c.Eq(o->item[0].sourceDeviceData.maxCustomEvent, 3000000353u, "o->item[0].sourceDeviceData.maxCustomEvent");
        c.Size(o->item[0].sourceNodeRelation.rootPluginNodeIdList.item.size(), 2, "o->item[0].sourceNodeRelation.rootPluginNodeIdList.item");
        if (o->item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 0) c.Eq(o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[0], "stringList.item.354", "o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[0]");
        if (o->item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 1) c.Eq(o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[1], "stringList.item.355", "o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[1]");
        c.Size(o->item[0].sourceNodeRelation.parentChildMapList.item.size(), 0, "o->item[0].sourceNodeRelation.parentChildMapList.item");
        c.Size(o->item[0].sourceNodeSpecList.item.size(), 0, "o->item[0].sourceNodeSpecList.item");
        }
    }
    // SupportMetadataPluginList-V2 holds values; eventSourceId is 4000000357, the device data's
    // pair list is empty and the plain lists keep two entries.
    if (const auto* o = c.Get<mg::SupportMetadataPluginList_V2>("SupportMetadataPluginList-V2", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginList_V2)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].pluginId, "SupportMetadataPluginItem-V2.pluginId.356", "o->item[0].pluginId");
        c.Eq(o->item[0].eventSourceId, 4000000357u, "o->item[0].eventSourceId");
        c.Eq(o->item[0].isDefault, true, "o->item[0].isDefault");
        c.Eq(o->item[0].licenseType, "SupportMetadataPluginItem-V2.licenseType.359", "o->item[0].licenseType");
        c.Eq(o->item[0].licenseName, "SupportMetadataPluginItem-V2.licenseName.360", "o->item[0].licenseName");
        c.Eq(o->item[0].pluginData.version, "PluginData.version.361", "o->item[0].pluginData.version");
        c.Eq(o->item[0].pluginData.displayName, "PluginData.displayName.362", "o->item[0].pluginData.displayName");
        c.Eq(o->item[0].pluginData.info, "PluginData.info.363", "o->item[0].pluginData.info");
        c.Eq(o->item[0].pluginData.vender, "PluginData.vender.364", "o->item[0].pluginData.vender");
        c.Eq(o->item[0].pluginData.model, "PluginData.model.365", "o->item[0].pluginData.model");
        c.Eq(o->item[0].pluginData.manufacturer, "PluginData.manufacturer.366", "o->item[0].pluginData.manufacturer");
        c.Eq(o->item[0].sourceDeviceData.displayName, "SourceDeviceData-V2.displayName.367", "o->item[0].sourceDeviceData.displayName");
        c.Eq(o->item[0].sourceDeviceData.info, "SourceDeviceData-V2.info.368", "o->item[0].sourceDeviceData.info");
        c.Size(o->item[0].sourceDeviceData.supportEventIdList.id.size(), 2, "o->item[0].sourceDeviceData.supportEventIdList.id");
        if (o->item[0].sourceDeviceData.supportEventIdList.id.size() > 0) c.Eq(o->item[0].sourceDeviceData.supportEventIdList.id[0], 3000000369u, "o->item[0].sourceDeviceData.supportEventIdList.id[0]");
        if (o->item[0].sourceDeviceData.supportEventIdList.id.size() > 1) c.Eq(o->item[0].sourceDeviceData.supportEventIdList.id[1], 3000000370u, "o->item[0].sourceDeviceData.supportEventIdList.id[1]");
        c.Size(o->item[0].sourceDeviceData.selfPredefinedEventIdList.item.size(), 0, "o->item[0].sourceDeviceData.selfPredefinedEventIdList.item");
        c.Eq(o->item[0].sourceDeviceData.maxCustomEvent, 3000000371u, "o->item[0].sourceDeviceData.maxCustomEvent");
        c.Size(o->item[0].sourceNodeRelation.rootPluginNodeIdList.item.size(), 2, "o->item[0].sourceNodeRelation.rootPluginNodeIdList.item");
        if (o->item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 0) c.Eq(o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[0], "stringList.item.372", "o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[0]");
        if (o->item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 1) c.Eq(o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[1], "stringList.item.373", "o->item[0].sourceNodeRelation.rootPluginNodeIdList.item[1]");
        c.Size(o->item[0].sourceNodeRelation.parentChildMapList.item.size(), 0, "o->item[0].sourceNodeRelation.parentChildMapList.item");
        c.Size(o->item[0].sourceNodeSpecList.item.size(), 0, "o->item[0].sourceNodeSpecList.item");
        }
    }
    // SupportMetadataPluginManagerItem pairs a 64-bit managerId (374) with one plugin whose
    // structure lists are empty, 375 to 391.
    if (const auto* o = c.Get<mg::SupportMetadataPluginManagerItem>("SupportMetadataPluginManagerItem", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginManagerItem)) {
        c.Eq(o->managerId, 5000000374ull, "o->managerId");
        c.Size(o->supportMetadataPluginList.item.size(), 1, "o->supportMetadataPluginList.item");
        if (o->supportMetadataPluginList.item.size() > 0) {
        c.Eq(o->supportMetadataPluginList.item[0].pluginId, "SupportMetadataPluginItem.pluginId.375", "o->supportMetadataPluginList.item[0].pluginId");
        c.Eq(o->supportMetadataPluginList.item[0].isDefault, true, "o->supportMetadataPluginList.item[0].isDefault");
        c.Eq(o->supportMetadataPluginList.item[0].licenseType, "SupportMetadataPluginItem.licenseType.377", "o->supportMetadataPluginList.item[0].licenseType");
        c.Eq(o->supportMetadataPluginList.item[0].licenseName, "SupportMetadataPluginItem.licenseName.378", "o->supportMetadataPluginList.item[0].licenseName");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.version, "PluginData.version.379", "o->supportMetadataPluginList.item[0].pluginData.version");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.displayName, "PluginData.displayName.380", "o->supportMetadataPluginList.item[0].pluginData.displayName");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.info, "PluginData.info.381", "o->supportMetadataPluginList.item[0].pluginData.info");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.vender, "PluginData.vender.382", "o->supportMetadataPluginList.item[0].pluginData.vender");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.model, "PluginData.model.383", "o->supportMetadataPluginList.item[0].pluginData.model");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.manufacturer, "PluginData.manufacturer.384", "o->supportMetadataPluginList.item[0].pluginData.manufacturer");
        c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.displayName, "SourceDeviceData.displayName.385", "o->supportMetadataPluginList.item[0].sourceDeviceData.displayName");
        c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.info, "SourceDeviceData.info.386", "o->supportMetadataPluginList.item[0].sourceDeviceData.info");
        c.Size(o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id.size(), 2, "o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id");
        if (o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id.size() > 0) c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[0], 3000000387u, "o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[0]");
        if (o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id.size() > 1) c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[1], 3000000388u, "o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[1]");
        c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.maxCustomEvent, 3000000389u, "o->supportMetadataPluginList.item[0].sourceDeviceData.maxCustomEvent");
        c.Size(o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item.size(), 2, "o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item");
        if (o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 0) c.Eq(o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[0], "stringList.item.390", "o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[0]");
        if (o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 1) c.Eq(o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[1], "stringList.item.391", "o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[1]");
        c.Size(o->supportMetadataPluginList.item[0].sourceNodeRelation.parentChildMapList.item.size(), 0, "o->supportMetadataPluginList.item[0].sourceNodeRelation.parentChildMapList.item");
        c.Size(o->supportMetadataPluginList.item[0].sourceNodeSpecList.item.size(), 0, "o->supportMetadataPluginList.item[0].sourceNodeSpecList.item");
        }
    }
    // SupportMetadataPluginManagerItem-V2 pairs managerId (392) with one V2 plugin; its
    // eventSourceId is 4000000394.
    if (const auto* o = c.Get<mg::SupportMetadataPluginManagerItem_V2>("SupportMetadataPluginManagerItem-V2", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginManagerItem_V2)) {
        c.Eq(o->managerId, 5000000392ull, "o->managerId");
        c.Size(o->supportMetadataPluginList.item.size(), 1, "o->supportMetadataPluginList.item");
        if (o->supportMetadataPluginList.item.size() > 0) {
        c.Eq(o->supportMetadataPluginList.item[0].pluginId, "SupportMetadataPluginItem-V2.pluginId.393", "o->supportMetadataPluginList.item[0].pluginId");
        c.Eq(o->supportMetadataPluginList.item[0].eventSourceId, 4000000394u, "o->supportMetadataPluginList.item[0].eventSourceId");
        c.Eq(o->supportMetadataPluginList.item[0].isDefault, true, "o->supportMetadataPluginList.item[0].isDefault");
        c.Eq(o->supportMetadataPluginList.item[0].licenseType, "SupportMetadataPluginItem-V2.licenseType.396", "o->supportMetadataPluginList.item[0].licenseType");
        c.Eq(o->supportMetadataPluginList.item[0].licenseName, "SupportMetadataPluginItem-V2.licenseName.397", "o->supportMetadataPluginList.item[0].licenseName");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.version, "PluginData.version.398", "o->supportMetadataPluginList.item[0].pluginData.version");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.displayName, "PluginData.displayName.399", "o->supportMetadataPluginList.item[0].pluginData.displayName");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.info, "PluginData.info.400", "o->supportMetadataPluginList.item[0].pluginData.info");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.vender, "PluginData.vender.401", "o->supportMetadataPluginList.item[0].pluginData.vender");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.model, "PluginData.model.402", "o->supportMetadataPluginList.item[0].pluginData.model");
        c.Eq(o->supportMetadataPluginList.item[0].pluginData.manufacturer, "PluginData.manufacturer.403", "o->supportMetadataPluginList.item[0].pluginData.manufacturer");
        c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.displayName, "SourceDeviceData-V2.displayName.404", "o->supportMetadataPluginList.item[0].sourceDeviceData.displayName");
        c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.info, "SourceDeviceData-V2.info.405", "o->supportMetadataPluginList.item[0].sourceDeviceData.info");
        c.Size(o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id.size(), 2, "o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id");
        if (o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id.size() > 0) c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[0], 3000000406u, "o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[0]");
        if (o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id.size() > 1) c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[1], 3000000407u, "o->supportMetadataPluginList.item[0].sourceDeviceData.supportEventIdList.id[1]");
        c.Size(o->supportMetadataPluginList.item[0].sourceDeviceData.selfPredefinedEventIdList.item.size(), 0, "o->supportMetadataPluginList.item[0].sourceDeviceData.selfPredefinedEventIdList.item");
        c.Eq(o->supportMetadataPluginList.item[0].sourceDeviceData.maxCustomEvent, 3000000408u, "o->supportMetadataPluginList.item[0].sourceDeviceData.maxCustomEvent");
        c.Size(o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item.size(), 2, "o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item");
        if (o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 0) c.Eq(o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[0], "stringList.item.409", "o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[0]");
        if (o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item.size() > 1) c.Eq(o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[1], "stringList.item.410", "o->supportMetadataPluginList.item[0].sourceNodeRelation.rootPluginNodeIdList.item[1]");
        c.Size(o->supportMetadataPluginList.item[0].sourceNodeRelation.parentChildMapList.item.size(), 0, "o->supportMetadataPluginList.item[0].sourceNodeRelation.parentChildMapList.item");
        c.Size(o->supportMetadataPluginList.item[0].sourceNodeSpecList.item.size(), 0, "o->supportMetadataPluginList.item[0].sourceNodeSpecList.item");
        }
    }
    // SupportMetadataPluginManagerItemList holds values; the listed manager's plugin list is
    // empty.
    if (const auto* o = c.Get<mg::SupportMetadataPluginManagerItemList>("SupportMetadataPluginManagerItemList", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginManagerItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].managerId, 5000000411ull, "o->item[0].managerId");
        c.Size(o->item[0].supportMetadataPluginList.item.size(), 0, "o->item[0].supportMetadataPluginList.item");
        }
    }
    // SupportMetadataPluginManagerItemList-V2 holds values; the listed manager's plugin list is
    // empty and managerId is 412.
    if (const auto* o = c.Get<mg::SupportMetadataPluginManagerItemList_V2>("SupportMetadataPluginManagerItemList-V2", SOAP_TYPE_XavoVorunManagementService_SupportMetadataPluginManagerItemList_V2)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].managerId, 5000000412ull, "o->item[0].managerId");
        c.Size(o->item[0].supportMetadataPluginList.item.size(), 0, "o->item[0].supportMetadataPluginList.item");
        }
    }
    // BasicTagItem holds a name and format compared against 158.
    if (const auto* o = c.Get<mg::BasicTagItem>("BasicTagItem", SOAP_TYPE_XavoVorunManagementService_BasicTagItem)) {
        c.Eq(o->name, "BasicTagItem.name.413", "o->name");
        c.Eq(o->format, 158, "o->format");
    }
    // BasicTagItemList holds values; format is compared against 160.
    if (const auto* o = c.Get<mg::BasicTagItemList>("BasicTagItemList", SOAP_TYPE_XavoVorunManagementService_BasicTagItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].name, "BasicTagItem.name.415", "o->item[0].name");
        c.Eq(o->item[0].format, 160, "o->item[0].format");
        }
    }
    // SourceNodeTagItem pairs pluginNodeId with a tagList whose one element has format 163.
    if (const auto* o = c.Get<mg::SourceNodeTagItem>("SourceNodeTagItem", SOAP_TYPE_XavoVorunManagementService_SourceNodeTagItem)) {
        c.Eq(o->pluginNodeId, "SourceNodeTagItem.pluginNodeId.417", "o->pluginNodeId");
        c.Size(o->tagList.item.size(), 1, "o->tagList.item");
        if (o->tagList.item.size() > 0) {
        c.Eq(o->tagList.item[0].name, "BasicTagItem.name.418", "o->tagList.item[0].name");
        c.Eq(o->tagList.item[0].format, 163, "o->tagList.item[0].format");
        }
    }
    // SourceNodeTagList holds values; the listed item's tagList is empty.
    if (const auto* o = c.Get<mg::SourceNodeTagList>("SourceNodeTagList", SOAP_TYPE_XavoVorunManagementService_SourceNodeTagList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].pluginNodeId, "SourceNodeTagItem.pluginNodeId.420", "o->item[0].pluginNodeId");
        c.Size(o->item[0].tagList.item.size(), 0, "o->item[0].tagList.item");
        }
    }
    // BasicDisplayOptionItem holds two strings, option and tag, 421 and 422.
    if (const auto* o = c.Get<mg::BasicDisplayOptionItem>("BasicDisplayOptionItem", SOAP_TYPE_XavoVorunManagementService_BasicDisplayOptionItem)) {
        c.Eq(o->option, "BasicDisplayOptionItem.option.421", "o->option");
        c.Eq(o->tag, "BasicDisplayOptionItem.tag.422", "o->tag");
    }
    // BasicDisplayOptionItemList holds values; its one element is 423 and 424.
    if (const auto* o = c.Get<mg::BasicDisplayOptionItemList>("BasicDisplayOptionItemList", SOAP_TYPE_XavoVorunManagementService_BasicDisplayOptionItemList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].option, "BasicDisplayOptionItem.option.423", "o->item[0].option");
        c.Eq(o->item[0].tag, "BasicDisplayOptionItem.tag.424", "o->item[0].tag");
        }
    }
    // SourceNodeDisplayOptionItem pairs pluginNodeId with one display option at 426 and 427.
    if (const auto* o = c.Get<mg::SourceNodeDisplayOptionItem>("SourceNodeDisplayOptionItem", SOAP_TYPE_XavoVorunManagementService_SourceNodeDisplayOptionItem)) {
        c.Eq(o->pluginNodeId, "SourceNodeDisplayOptionItem.pluginNodeId.425", "o->pluginNodeId");
        c.Size(o->displayOptionList.item.size(), 1, "o->displayOptionList.item");
        if (o->displayOptionList.item.size() > 0) {
        c.Eq(o->displayOptionList.item[0].option, "BasicDisplayOptionItem.option.426", "o->displayOptionList.item[0].option");
        c.Eq(o->displayOptionList.item[0].tag, "BasicDisplayOptionItem.tag.427", "o->displayOptionList.item[0].tag");
        }
    }
    // SourceNodeDisplayOptionList holds values; the listed item's display option list is empty.
    if (const auto* o = c.Get<mg::SourceNodeDisplayOptionList>("SourceNodeDisplayOptionList", SOAP_TYPE_XavoVorunManagementService_SourceNodeDisplayOptionList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].pluginNodeId, "SourceNodeDisplayOptionItem.pluginNodeId.428", "o->item[0].pluginNodeId");
        c.Size(o->item[0].displayOptionList.item.size(), 0, "o->item[0].displayOptionList.item");
        }
    }
    // MetadataDBInfo holds a location string and two 64-bit sizes, 430 and 431, the last serials
    // of this function.
    if (const auto* o = c.Get<mg::MetadataDBInfo>("MetadataDBInfo", SOAP_TYPE_XavoVorunManagementService_MetadataDBInfo)) {
        c.Eq(o->location, "MetadataDBInfo.location.429", "o->location");
        c.Eq(o->totalSize, 5000000430ull, "o->totalSize");
        c.Eq(o->freeSize, 5000000431ull, "o->freeSize");
    }
}

// Checks the IVS server, channel and plugin types, then the indicator family, e-map images,
// carousels and panoramas. Serials restart at 1 and end at 416.
void CheckSchemaEMaps(SchemaChecker& c)
{
    // IVSServer holds the ServerEntity members (1 to 23) and a 64-bit attachedMDSId at 24.
    if (const auto* o = c.Get<mg::IVSServer>("IVSServer", SOAP_TYPE_XavoVorunManagementService_IVSServer)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000001ull, "*o->parentId");
        c.Eq(o->id, 5000000002ull, "o->id");
        c.Eq(o->name, "Entity.name.3", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.5", "o->info");
        c.Eq(o->uiOrder, 3000000006u, "o->uiOrder");
        c.Size(o->interfaceList.item.size(), 1, "o->interfaceList.item");
        if (o->interfaceList.item.size() > 0) {
        c.Eq(o->interfaceList.item[0].ip_LAN, "InterfaceItem.ip-LAN.7", "o->interfaceList.item[0].ip_LAN");
        c.Eq(o->interfaceList.item[0].port_LAN, 3000000008u, "o->interfaceList.item[0].port_LAN");
        c.Eq(o->interfaceList.item[0].ip_Talk, "InterfaceItem.ip-Talk.9", "o->interfaceList.item[0].ip_Talk");
        c.Eq(o->interfaceList.item[0].port_Talk, 3000000010u, "o->interfaceList.item[0].port_Talk");
        c.Eq(o->interfaceList.item[0].ip_WAN, "InterfaceItem.ip-WAN.11", "o->interfaceList.item[0].ip_WAN");
        c.Eq(o->interfaceList.item[0].port_WAN, 3000000012u, "o->interfaceList.item[0].port_WAN");
        c.Eq(o->interfaceList.item[0].mac, "InterfaceItem.mac.13", "o->interfaceList.item[0].mac");
        }
        c.Eq(o->timeZone.areaCode, -100014, "o->timeZone.areaCode");
        c.Eq(o->timeZone.dst, -100015, "o->timeZone.dst");
        c.Eq(o->totalVolumeSize, 5000000016ull, "o->totalVolumeSize");
        c.Eq(o->serveMode, 3000000017u, "o->serveMode");
        c.Eq(o->serverVersion, "ServerEntity.serverVersion.18", "o->serverVersion");
        c.Eq(o->hasRedundantPower, true, "o->hasRedundantPower");
        c.Eq(o->configCompatibility, 3000000020u, "o->configCompatibility");
        c.Eq(o->osPlatform, 3000000021u, "o->osPlatform");
        c.Eq(o->hwPlatform, 3000000022u, "o->hwPlatform");
        c.Eq(o->hwPlatform_addtion_info_1, 3000000023u, "o->hwPlatform_addtion_info_1");
        c.Eq(o->attachedMDSId, 5000000024ull, "o->attachedMDSId");
    }
    // IVSChannel holds the Entity six, then pluginNodeId, belongedSN and an unsigned
    // countingLogFrequency, 31 to 33.
    if (const auto* o = c.Get<mg::IVSChannel>("IVSChannel", SOAP_TYPE_XavoVorunManagementService_IVSChannel)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000025ull, "*o->parentId");
        c.Eq(o->id, 5000000026ull, "o->id");
        c.Eq(o->name, "Entity.name.27", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.29", "o->info");
        c.Eq(o->uiOrder, 3000000030u, "o->uiOrder");
        c.Eq(o->pluginNodeId, "IVSChannel.pluginNodeId.31", "o->pluginNodeId");
        c.Eq(o->belongedSN, "IVSChannel.belongedSN.32", "o->belongedSN");
        c.Eq(o->countingLogFrequency, 3000000033u, "o->countingLogFrequency");
    }
    // IVSChannelList holds pointers; its one channel repeats the shape at 34 to 42.
    if (const auto* o = c.Get<mg::IVSChannelList>("IVSChannelList", SOAP_TYPE_XavoVorunManagementService_IVSChannelList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000034ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000035ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.36", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.38", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000039u, "o->item[0]->uiOrder");
        c.Eq(o->item[0]->pluginNodeId, "IVSChannel.pluginNodeId.40", "o->item[0]->pluginNodeId");
        c.Eq(o->item[0]->belongedSN, "IVSChannel.belongedSN.41", "o->item[0]->belongedSN");
        c.Eq(o->item[0]->countingLogFrequency, 3000000042u, "o->item[0]->countingLogFrequency");
        }
    }
    // IVSPlugin holds the Entity six, pluginId at 49 and a childList pointer that must be set and
    // empty.
    if (const auto* o = c.Get<mg::IVSPlugin>("IVSPlugin", SOAP_TYPE_XavoVorunManagementService_IVSPlugin)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000043ull, "*o->parentId");
        c.Eq(o->id, 5000000044ull, "o->id");
        c.Eq(o->name, "Entity.name.45", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.47", "o->info");
        c.Eq(o->uiOrder, 3000000048u, "o->uiOrder");
        c.Eq(o->pluginId, "IVSPlugin.pluginId.49", "o->pluginId");
        c.Ptr(o->childList, "o->childList");
        if (o->childList) {
        c.Size(o->childList->item.size(), 0, "o->childList->item");
        }
    }
    // IVSServerBasicConfigItem checks the Entity six, serveMode and attachedMDSId, 50 to 57.
    if (const auto* o = c.Get<mg::IVSServerBasicConfigItem>("IVSServerBasicConfigItem", SOAP_TYPE_XavoVorunManagementService_IVSServerBasicConfigItem)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000050ull, "*o->parentId");
        c.Eq(o->id, 5000000051ull, "o->id");
        c.Eq(o->name, "Entity.name.52", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.54", "o->info");
        c.Eq(o->uiOrder, 3000000055u, "o->uiOrder");
        c.Eq(o->serveMode, 3000000056u, "o->serveMode");
        c.Eq(o->attachedMDSId, 5000000057ull, "o->attachedMDSId");
    }
    // AllocatedChildIdItem pairs a 64-bit unitDeviceId with a plain list of two 64-bit child ids,
    // 59 and 60.
    if (const auto* o = c.Get<mg::AllocatedChildIdItem>("AllocatedChildIdItem", SOAP_TYPE_XavoVorunManagementService_AllocatedChildIdItem)) {
        c.Eq(o->unitDeviceId, 5000000058ull, "o->unitDeviceId");
        c.Size(o->childId.id.size(), 2, "o->childId.id");
        if (o->childId.id.size() > 0) c.Eq(o->childId.id[0], 5000000059ull, "o->childId.id[0]");
        if (o->childId.id.size() > 1) c.Eq(o->childId.id[1], 5000000060ull, "o->childId.id[1]");
    }
    // AllocatedChildIdList holds values; the child id list inside keeps both entries, 62 and 63.
    if (const auto* o = c.Get<mg::AllocatedChildIdList>("AllocatedChildIdList", SOAP_TYPE_XavoVorunManagementService_AllocatedChildIdList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].unitDeviceId, 5000000061ull, "o->item[0].unitDeviceId");
        c.Size(o->item[0].childId.id.size(), 2, "o->item[0].childId.id");
        if (o->item[0].childId.id.size() > 0) c.Eq(o->item[0].childId.id[0], 5000000062ull, "o->item[0].childId.id[0]");
        if (o->item[0].childId.id.size() > 1) c.Eq(o->item[0].childId.id[1], 5000000063ull, "o->item[0].childId.id[1]");
        }
    }
    // Indicator adds seven members to the Entity six: five ints for size, position and angle
    // (-100070 to -100074), a flip flag at 75 and an int iconImageId (-100076). Each indicator
    // type below starts with these thirteen leaves.
    if (const auto* o = c.Get<mg::Indicator>("Indicator", SOAP_TYPE_XavoVorunManagementService_Indicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000064ull, "*o->parentId");
        c.Eq(o->id, 5000000065ull, "o->id");
        c.Eq(o->name, "Entity.name.66", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.68", "o->info");
        c.Eq(o->uiOrder, 3000000069u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100070, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100071, "o->scaledHeight");
        c.Eq(o->relativePosX, -100072, "o->relativePosX");
        c.Eq(o->relativePosY, -100073, "o->relativePosY");
        c.Eq(o->rotateAngle, -100074, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100076, "o->iconImageId");
    }
    // MetadataSourceIndicator adds associateSourceId, a server/device pair at 90 and 91.
    if (const auto* o = c.Get<mg::MetadataSourceIndicator>("MetadataSourceIndicator", SOAP_TYPE_XavoVorunManagementService_MetadataSourceIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000077ull, "*o->parentId");
        c.Eq(o->id, 5000000078ull, "o->id");
        c.Eq(o->name, "Entity.name.79", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.81", "o->info");
        c.Eq(o->uiOrder, 3000000082u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100083, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100084, "o->scaledHeight");
        c.Eq(o->relativePosX, -100085, "o->relativePosX");
        c.Eq(o->relativePosY, -100086, "o->relativePosY");
        c.Eq(o->rotateAngle, -100087, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100089, "o->iconImageId");
        c.Eq(o->associateSourceId.server, 5000000090ull, "o->associateSourceId.server");
        c.Eq(o->associateSourceId.device, 5000000091ull, "o->associateSourceId.device");
    }
    // MetadataNodeIndicator adds associateNodeId, a server/device pair at 105 and 106.
    if (const auto* o = c.Get<mg::MetadataNodeIndicator>("MetadataNodeIndicator", SOAP_TYPE_XavoVorunManagementService_MetadataNodeIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000092ull, "*o->parentId");
        c.Eq(o->id, 5000000093ull, "o->id");
        c.Eq(o->name, "Entity.name.94", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.96", "o->info");
        c.Eq(o->uiOrder, 3000000097u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100098, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100099, "o->scaledHeight");
        c.Eq(o->relativePosX, -100100, "o->relativePosX");
        c.Eq(o->relativePosY, -100101, "o->relativePosY");
        c.Eq(o->rotateAngle, -100102, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100104, "o->iconImageId");
        c.Eq(o->associateNodeId.server, 5000000105ull, "o->associateNodeId.server");
        c.Eq(o->associateNodeId.device, 5000000106ull, "o->associateNodeId.device");
    }
    // VideoDeviceIndicator adds associateDeviceId, a server/device pair at 120 and 121.
    if (const auto* o = c.Get<mg::VideoDeviceIndicator>("VideoDeviceIndicator", SOAP_TYPE_XavoVorunManagementService_VideoDeviceIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000107ull, "*o->parentId");
        c.Eq(o->id, 5000000108ull, "o->id");
        c.Eq(o->name, "Entity.name.109", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.111", "o->info");
        c.Eq(o->uiOrder, 3000000112u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100113, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100114, "o->scaledHeight");
        c.Eq(o->relativePosX, -100115, "o->relativePosX");
        c.Eq(o->relativePosY, -100116, "o->relativePosY");
        c.Eq(o->rotateAngle, -100117, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100119, "o->iconImageId");
        c.Eq(o->associateDeviceId.server, 5000000120ull, "o->associateDeviceId.server");
        c.Eq(o->associateDeviceId.device, 5000000121ull, "o->associateDeviceId.device");
    }
    // IODeviceIndicator also adds a member named associateDeviceId, at 135 and 136, with the same
    // pair shape as the video device one.
    if (const auto* o = c.Get<mg::IODeviceIndicator>("IODeviceIndicator", SOAP_TYPE_XavoVorunManagementService_IODeviceIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000122ull, "*o->parentId");
        c.Eq(o->id, 5000000123ull, "o->id");
        c.Eq(o->name, "Entity.name.124", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.126", "o->info");
        c.Eq(o->uiOrder, 3000000127u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100128, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100129, "o->scaledHeight");
        c.Eq(o->relativePosX, -100130, "o->relativePosX");
        c.Eq(o->relativePosY, -100131, "o->relativePosY");
        c.Eq(o->rotateAngle, -100132, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100134, "o->iconImageId");
        c.Eq(o->associateDeviceId.server, 5000000135ull, "o->associateDeviceId.server");
        c.Eq(o->associateDeviceId.device, 5000000136ull, "o->associateDeviceId.device");
    }
    // CameraIndicator adds associateCameraId (150, 151), an int profileId, a showFOV flag at 153
    // and three int field-of-view values, -100154 to -100156.
    if (const auto* o = c.Get<mg::CameraIndicator>("CameraIndicator", SOAP_TYPE_XavoVorunManagementService_CameraIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000137ull, "*o->parentId");
        c.Eq(o->id, 5000000138ull, "o->id");
        c.Eq(o->name, "Entity.name.139", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.141", "o->info");
        c.Eq(o->uiOrder, 3000000142u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100143, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100144, "o->scaledHeight");
        c.Eq(o->relativePosX, -100145, "o->relativePosX");
        c.Eq(o->relativePosY, -100146, "o->relativePosY");
        c.Eq(o->rotateAngle, -100147, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100149, "o->iconImageId");
        c.Eq(o->associateCameraId.server, 5000000150ull, "o->associateCameraId.server");
        c.Eq(o->associateCameraId.device, 5000000151ull, "o->associateCameraId.device");
        c.Eq(o->profileId, -100152, "o->profileId");
        c.Eq(o->showFOV, true, "o->showFOV");
        c.Eq(o->fovRange, -100154, "o->fovRange");
        c.Eq(o->fovStartAngle, -100155, "o->fovStartAngle");
        c.Eq(o->fovSweepAngle, -100156, "o->fovSweepAngle");
    }
    // ServerIndicator adds associateServerId as a single 64-bit id (170), not a server/device
    // pair.
    if (const auto* o = c.Get<mg::ServerIndicator>("ServerIndicator", SOAP_TYPE_XavoVorunManagementService_ServerIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000157ull, "*o->parentId");
        c.Eq(o->id, 5000000158ull, "o->id");
        c.Eq(o->name, "Entity.name.159", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.161", "o->info");
        c.Eq(o->uiOrder, 3000000162u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100163, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100164, "o->scaledHeight");
        c.Eq(o->relativePosX, -100165, "o->relativePosX");
        c.Eq(o->relativePosY, -100166, "o->relativePosY");
        c.Eq(o->rotateAngle, -100167, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100169, "o->iconImageId");
        c.Eq(o->associateServerId, 5000000170ull, "o->associateServerId");
    }
    // IOIndicator adds associateIOId, a server/device pair at 184 and 185.
    if (const auto* o = c.Get<mg::IOIndicator>("IOIndicator", SOAP_TYPE_XavoVorunManagementService_IOIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000171ull, "*o->parentId");
        c.Eq(o->id, 5000000172ull, "o->id");
        c.Eq(o->name, "Entity.name.173", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.175", "o->info");
        c.Eq(o->uiOrder, 3000000176u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100177, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100178, "o->scaledHeight");
        c.Eq(o->relativePosX, -100179, "o->relativePosX");
        c.Eq(o->relativePosY, -100180, "o->relativePosY");
        c.Eq(o->rotateAngle, -100181, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100183, "o->iconImageId");
        c.Eq(o->associateIOId.server, 5000000184ull, "o->associateIOId.server");
        c.Eq(o->associateIOId.device, 5000000185ull, "o->associateIOId.device");
    }
    // SubIndicatorList holds pointers and checks only the thirteen base indicator leaves, 186 to
    // 198, the members reachable through the element pointer here.
    if (const auto* o = c.Get<mg::SubIndicatorList>("SubIndicatorList", SOAP_TYPE_XavoVorunManagementService_SubIndicatorList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000186ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000187ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.188", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.190", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000191u, "o->item[0]->uiOrder");
        c.Eq(o->item[0]->scaledWidth, -100192, "o->item[0]->scaledWidth");
        c.Eq(o->item[0]->scaledHeight, -100193, "o->item[0]->scaledHeight");
        c.Eq(o->item[0]->relativePosX, -100194, "o->item[0]->relativePosX");
        c.Eq(o->item[0]->relativePosY, -100195, "o->item[0]->relativePosY");
        c.Eq(o->item[0]->rotateAngle, -100196, "o->item[0]->rotateAngle");
        c.Eq(o->item[0]->flip, true, "o->item[0]->flip");
        c.Eq(o->item[0]->iconImageId, -100198, "o->item[0]->iconImageId");
        }
    }
    // EMapIndicator adds imageId, subIconScaleMode and subIconScale as ints (-100212 to -100214)
    // and a subIndicatorList whose one element carries the base indicator leaves, 215 to 227.
    if (const auto* o = c.Get<mg::EMapIndicator>("EMapIndicator", SOAP_TYPE_XavoVorunManagementService_EMapIndicator)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000199ull, "*o->parentId");
        c.Eq(o->id, 5000000200ull, "o->id");
        c.Eq(o->name, "Entity.name.201", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.203", "o->info");
        c.Eq(o->uiOrder, 3000000204u, "o->uiOrder");
        c.Eq(o->scaledWidth, -100205, "o->scaledWidth");
        c.Eq(o->scaledHeight, -100206, "o->scaledHeight");
        c.Eq(o->relativePosX, -100207, "o->relativePosX");
        c.Eq(o->relativePosY, -100208, "o->relativePosY");
        c.Eq(o->rotateAngle, -100209, "o->rotateAngle");
        c.Eq(o->flip, true, "o->flip");
        c.Eq(o->iconImageId, -100211, "o->iconImageId");
        c.Eq(o->imageId, -100212, "o->imageId");
        c.Eq(o->subIconScaleMode, -100213, "o->subIconScaleMode");
        c.Eq(o->subIconScale, -100214, "o->subIconScale");
        c.Size(o->subIndicatorList.item.size(), 1, "o->subIndicatorList.item");
        if (o->subIndicatorList.item.size() > 0) {
        c.Ptr(o->subIndicatorList.item[0]->parentId, "o->subIndicatorList.item[0]->parentId");
        if (o->subIndicatorList.item[0]->parentId) c.Eq(*o->subIndicatorList.item[0]->parentId, 5000000215ull, "*o->subIndicatorList.item[0]->parentId");
        c.Eq(o->subIndicatorList.item[0]->id, 5000000216ull, "o->subIndicatorList.item[0]->id");
        c.Eq(o->subIndicatorList.item[0]->name, "Entity.name.217", "o->subIndicatorList.item[0]->name");
        c.Eq(o->subIndicatorList.item[0]->enable, true, "o->subIndicatorList.item[0]->enable");
        c.Eq(o->subIndicatorList.item[0]->info, "Entity.info.219", "o->subIndicatorList.item[0]->info");
        c.Eq(o->subIndicatorList.item[0]->uiOrder, 3000000220u, "o->subIndicatorList.item[0]->uiOrder");
        c.Eq(o->subIndicatorList.item[0]->scaledWidth, -100221, "o->subIndicatorList.item[0]->scaledWidth");
        c.Eq(o->subIndicatorList.item[0]->scaledHeight, -100222, "o->subIndicatorList.item[0]->scaledHeight");
        c.Eq(o->subIndicatorList.item[0]->relativePosX, -100223, "o->subIndicatorList.item[0]->relativePosX");
        c.Eq(o->subIndicatorList.item[0]->relativePosY, -100224, "o->subIndicatorList.item[0]->relativePosY");
        c.Eq(o->subIndicatorList.item[0]->rotateAngle, -100225, "o->subIndicatorList.item[0]->rotateAngle");
        c.Eq(o->subIndicatorList.item[0]->flip, true, "o->subIndicatorList.item[0]->flip");
        c.Eq(o->subIndicatorList.item[0]->iconImageId, -100227, "o->subIndicatorList.item[0]->iconImageId");
        }
    }
    // EMapTreeList holds pointers to EMapIndicator; the listed element's subIndicatorList is
    // empty, so its leaves stop at -100243.
    if (const auto* o = c.Get<mg::EMapTreeList>("EMapTreeList", SOAP_TYPE_XavoVorunManagementService_EMapTreeList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000228ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000229ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.230", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.232", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000233u, "o->item[0]->uiOrder");
        c.Eq(o->item[0]->scaledWidth, -100234, "o->item[0]->scaledWidth");
        c.Eq(o->item[0]->scaledHeight, -100235, "o->item[0]->scaledHeight");
        c.Eq(o->item[0]->relativePosX, -100236, "o->item[0]->relativePosX");
        c.Eq(o->item[0]->relativePosY, -100237, "o->item[0]->relativePosY");
        c.Eq(o->item[0]->rotateAngle, -100238, "o->item[0]->rotateAngle");
        c.Eq(o->item[0]->flip, true, "o->item[0]->flip");
        c.Eq(o->item[0]->iconImageId, -100240, "o->item[0]->iconImageId");
        c.Eq(o->item[0]->imageId, -100241, "o->item[0]->imageId");
        c.Eq(o->item[0]->subIconScaleMode, -100242, "o->item[0]->subIconScaleMode");
        c.Eq(o->item[0]->subIconScale, -100243, "o->item[0]->subIconScale");
        c.Size(o->item[0]->subIndicatorList.item.size(), 0, "o->item[0]->subIndicatorList.item");
        }
    }
    // EMapImageInfo's id is a signed int (-100244), not a 64-bit id, followed by size and
    // imageType as ints.
    if (const auto* o = c.Get<mg::EMapImageInfo>("EMapImageInfo", SOAP_TYPE_XavoVorunManagementService_EMapImageInfo)) {
        c.Eq(o->id, -100244, "o->id");
        c.Eq(o->size, -100245, "o->size");
        c.Eq(o->imageType, -100246, "o->imageType");
    }
    // EMapImageIDList holds values; its one element is -100247 to -100249.
    if (const auto* o = c.Get<mg::EMapImageIDList>("EMapImageIDList", SOAP_TYPE_XavoVorunManagementService_EMapImageIDList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id, -100247, "o->item[0].id");
        c.Eq(o->item[0].size, -100248, "o->item[0].size");
        c.Eq(o->item[0].imageType, -100249, "o->item[0].imageType");
        }
    }
    // EMapIconImageInfo holds four ints: id, size, iconType and imageType, -100250 to -100253.
    if (const auto* o = c.Get<mg::EMapIconImageInfo>("EMapIconImageInfo", SOAP_TYPE_XavoVorunManagementService_EMapIconImageInfo)) {
        c.Eq(o->id, -100250, "o->id");
        c.Eq(o->size, -100251, "o->size");
        c.Eq(o->iconType, -100252, "o->iconType");
        c.Eq(o->imageType, -100253, "o->imageType");
    }
    // EMapIconImageIDList holds values; its one element is -100254 to -100257.
    if (const auto* o = c.Get<mg::EMapIconImageIDList>("EMapIconImageIDList", SOAP_TYPE_XavoVorunManagementService_EMapIconImageIDList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id, -100254, "o->item[0].id");
        c.Eq(o->item[0].size, -100255, "o->item[0].size");
        c.Eq(o->item[0].iconType, -100256, "o->item[0].iconType");
        c.Eq(o->item[0].imageType, -100257, "o->item[0].imageType");
        }
    }
    // CarouselSource embeds realSource, a stream source at 258 to 261, and adds an int displayTime
    // (-100262).
    if (const auto* o = c.Get<mg::CarouselSource>("CarouselSource", SOAP_TYPE_XavoVorunManagementService_CarouselSource)) {
        c.Eq(o->realSource.id.server, 5000000258ull, "o->realSource.id.server");
        c.Eq(o->realSource.id.device, 5000000259ull, "o->realSource.id.device");
        c.Eq(o->realSource.profileId, -100260, "o->realSource.profileId");
        c.Eq(o->realSource.isAutoOutputProfile, true, "o->realSource.isAutoOutputProfile");
        c.Eq(o->displayTime, -100262, "o->displayTime");
    }
    // CarouselSourceList holds pointers; its one element is 263 to 267.
    if (const auto* o = c.Get<mg::CarouselSourceList>("CarouselSourceList", SOAP_TYPE_XavoVorunManagementService_CarouselSourceList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->realSource.id.server, 5000000263ull, "o->item[0]->realSource.id.server");
        c.Eq(o->item[0]->realSource.id.device, 5000000264ull, "o->item[0]->realSource.id.device");
        c.Eq(o->item[0]->realSource.profileId, -100265, "o->item[0]->realSource.profileId");
        c.Eq(o->item[0]->realSource.isAutoOutputProfile, true, "o->item[0]->realSource.isAutoOutputProfile");
        c.Eq(o->item[0]->displayTime, -100267, "o->item[0]->displayTime");
        }
    }
    // Carousel holds the Entity six, an int displayTime and a carouselSourceList of pointers whose
    // one element is 275 to 279.
    if (const auto* o = c.Get<mg::Carousel>("Carousel", SOAP_TYPE_XavoVorunManagementService_Carousel)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000268ull, "*o->parentId");
        c.Eq(o->id, 5000000269ull, "o->id");
        c.Eq(o->name, "Entity.name.270", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.272", "o->info");
        c.Eq(o->uiOrder, 3000000273u, "o->uiOrder");
        c.Eq(o->displayTime, -100274, "o->displayTime");
        c.Size(o->carouselSourceList.item.size(), 1, "o->carouselSourceList.item");
        if (o->carouselSourceList.item.size() > 0) {
        c.Eq(o->carouselSourceList.item[0]->realSource.id.server, 5000000275ull, "o->carouselSourceList.item[0]->realSource.id.server");
        c.Eq(o->carouselSourceList.item[0]->realSource.id.device, 5000000276ull, "o->carouselSourceList.item[0]->realSource.id.device");
        c.Eq(o->carouselSourceList.item[0]->realSource.profileId, -100277, "o->carouselSourceList.item[0]->realSource.profileId");
        c.Eq(o->carouselSourceList.item[0]->realSource.isAutoOutputProfile, true, "o->carouselSourceList.item[0]->realSource.isAutoOutputProfile");
        c.Eq(o->carouselSourceList.item[0]->displayTime, -100279, "o->carouselSourceList.item[0]->displayTime");
        }
    }
    // CarouselList holds pointers to Carousel; the listed carousel's source list is empty.
    if (const auto* o = c.Get<mg::CarouselList>("CarouselList", SOAP_TYPE_XavoVorunManagementService_CarouselList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000280ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000281ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.282", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.284", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000285u, "o->item[0]->uiOrder");
        c.Eq(o->item[0]->displayTime, -100286, "o->item[0]->displayTime");
        c.Size(o->item[0]->carouselSourceList.item.size(), 0, "o->item[0]->carouselSourceList.item");
        }
    }
    // PanoramaSource holds realSource (287 to 290), sixteen transMatrix and nine homoMatrix floats
    // (291.5 to 315.5), a useParameter flag at 316, three int rotations and five doubles from
    // scale to yDisplayRot (320.25 to 324.25).
    if (const auto* o = c.Get<mg::PanoramaSource>("PanoramaSource", SOAP_TYPE_XavoVorunManagementService_PanoramaSource)) {
        c.Eq(o->realSource.id.server, 5000000287ull, "o->realSource.id.server");
        c.Eq(o->realSource.id.device, 5000000288ull, "o->realSource.id.device");
        c.Eq(o->realSource.profileId, -100289, "o->realSource.profileId");
        c.Eq(o->realSource.isAutoOutputProfile, true, "o->realSource.isAutoOutputProfile");
        c.Eq(o->transMatrix[0], 291.5f, "o->transMatrix[0]");
        c.Eq(o->transMatrix[1], 292.5f, "o->transMatrix[1]");
        c.Eq(o->transMatrix[2], 293.5f, "o->transMatrix[2]");
        c.Eq(o->transMatrix[3], 294.5f, "o->transMatrix[3]");
        c.Eq(o->transMatrix[4], 295.5f, "o->transMatrix[4]");
        c.Eq(o->transMatrix[5], 296.5f, "o->transMatrix[5]");
        c.Eq(o->transMatrix[6], 297.5f, "o->transMatrix[6]");
        c.Eq(o->transMatrix[7], 298.5f, "o->transMatrix[7]");
        c.Eq(o->transMatrix[8], 299.5f, "o->transMatrix[8]");
        c.Eq(o->transMatrix[9], 300.5f, "o->transMatrix[9]");
        c.Eq(o->transMatrix[10], 301.5f, "o->transMatrix[10]");
        c.Eq(o->transMatrix[11], 302.5f, "o->transMatrix[11]");
        c.Eq(o->transMatrix[12], 303.5f, "o->transMatrix[12]");
        c.Eq(o->transMatrix[13], 304.5f, "o->transMatrix[13]");
        c.Eq(o->transMatrix[14], 305.5f, "o->transMatrix[14]");
        c.Eq(o->transMatrix[15], 306.5f, "o->transMatrix[15]");
        c.Eq(o->homoMatrix[0], 307.5f, "o->homoMatrix[0]");
        c.Eq(o->homoMatrix[1], 308.5f, "o->homoMatrix[1]");
        c.Eq(o->homoMatrix[2], 309.5f, "o->homoMatrix[2]");
        c.Eq(o->homoMatrix[3], 310.5f, "o->homoMatrix[3]");
        c.Eq(o->homoMatrix[4], 311.5f, "o->homoMatrix[4]");
        c.Eq(o->homoMatrix[5], 312.5f, "o->homoMatrix[5]");
        c.Eq(o->homoMatrix[6], 313.5f, "o->homoMatrix[6]");
        c.Eq(o->homoMatrix[7], 314.5f, "o->homoMatrix[7]");
        c.Eq(o->homoMatrix[8], 315.5f, "o->homoMatrix[8]");
        // After the last homoMatrix entry at 315.5, useParameter takes 316, so the int rotations
        // begin at -100317.
        c.Eq(o->useParameter, true, "o->useParameter");
        c.Eq(o->rotateX, -100317, "o->rotateX");
        c.Eq(o->rotateY, -100318, "o->rotateY");
        c.Eq(o->rotateZ, -100319, "o->rotateZ");
        c.Eq(o->scale, 320.25, "o->scale");
        c.Eq(o->transX, 321.25, "o->transX");
        c.Eq(o->transY, 322.25, "o->transY");
        c.Eq(o->transZ, 323.25, "o->transZ");
        c.Eq(o->yDisplayRot, 324.25, "o->yDisplayRot");
    }
    // PanoramaSourceList holds pointers; inside the listed source both float arrays are still
    // filled, 329.5 to 353.5, since they are read by fixed index rather than counted.
    if (const auto* o = c.Get<mg::PanoramaSourceList>("PanoramaSourceList", SOAP_TYPE_XavoVorunManagementService_PanoramaSourceList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0]->realSource.id.server, 5000000325ull, "o->item[0]->realSource.id.server");
        c.Eq(o->item[0]->realSource.id.device, 5000000326ull, "o->item[0]->realSource.id.device");
        c.Eq(o->item[0]->realSource.profileId, -100327, "o->item[0]->realSource.profileId");
        c.Eq(o->item[0]->realSource.isAutoOutputProfile, true, "o->item[0]->realSource.isAutoOutputProfile");
        c.Eq(o->item[0]->transMatrix[0], 329.5f, "o->item[0]->transMatrix[0]");
        c.Eq(o->item[0]->transMatrix[1], 330.5f, "o->item[0]->transMatrix[1]");
        c.Eq(o->item[0]->transMatrix[2], 331.5f, "o->item[0]->transMatrix[2]");
        c.Eq(o->item[0]->transMatrix[3], 332.5f, "o->item[0]->transMatrix[3]");
        c.Eq(o->item[0]->transMatrix[4], 333.5f, "o->item[0]->transMatrix[4]");
        c.Eq(o->item[0]->transMatrix[5], 334.5f, "o->item[0]->transMatrix[5]");
        c.Eq(o->item[0]->transMatrix[6], 335.5f, "o->item[0]->transMatrix[6]");
        c.Eq(o->item[0]->transMatrix[7], 336.5f, "o->item[0]->transMatrix[7]");
        c.Eq(o->item[0]->transMatrix[8], 337.5f, "o->item[0]->transMatrix[8]");
        c.Eq(o->item[0]->transMatrix[9], 338.5f, "o->item[0]->transMatrix[9]");
        c.Eq(o->item[0]->transMatrix[10], 339.5f, "o->item[0]->transMatrix[10]");
        c.Eq(o->item[0]->transMatrix[11], 340.5f, "o->item[0]->transMatrix[11]");
        c.Eq(o->item[0]->transMatrix[12], 341.5f, "o->item[0]->transMatrix[12]");
        c.Eq(o->item[0]->transMatrix[13], 342.5f, "o->item[0]->transMatrix[13]");
        c.Eq(o->item[0]->transMatrix[14], 343.5f, "o->item[0]->transMatrix[14]");
        c.Eq(o->item[0]->transMatrix[15], 344.5f, "o->item[0]->transMatrix[15]");
        c.Eq(o->item[0]->homoMatrix[0], 345.5f, "o->item[0]->homoMatrix[0]");
        c.Eq(o->item[0]->homoMatrix[1], 346.5f, "o->item[0]->homoMatrix[1]");
        c.Eq(o->item[0]->homoMatrix[2], 347.5f, "o->item[0]->homoMatrix[2]");
        c.Eq(o->item[0]->homoMatrix[3], 348.5f, "o->item[0]->homoMatrix[3]");
        c.Eq(o->item[0]->homoMatrix[4], 349.5f, "o->item[0]->homoMatrix[4]");
        c.Eq(o->item[0]->homoMatrix[5], 350.5f, "o->item[0]->homoMatrix[5]");
        c.Eq(o->item[0]->homoMatrix[6], 351.5f, "o->item[0]->homoMatrix[6]");
        c.Eq(o->item[0]->homoMatrix[7], 352.5f, "o->item[0]->homoMatrix[7]");
        c.Eq(o->item[0]->homoMatrix[8], 353.5f, "o->item[0]->homoMatrix[8]");
        c.Eq(o->item[0]->useParameter, true, "o->item[0]->useParameter");
        c.Eq(o->item[0]->rotateX, -100355, "o->item[0]->rotateX");
        c.Eq(o->item[0]->rotateY, -100356, "o->item[0]->rotateY");
        c.Eq(o->item[0]->rotateZ, -100357, "o->item[0]->rotateZ");
        c.Eq(o->item[0]->scale, 358.25, "o->item[0]->scale");
        c.Eq(o->item[0]->transX, 359.25, "o->item[0]->transX");
        c.Eq(o->item[0]->transY, 360.25, "o->item[0]->transY");
        c.Eq(o->item[0]->transZ, 361.25, "o->item[0]->transZ");
        c.Eq(o->item[0]->yDisplayRot, 362.25, "o->item[0]->yDisplayRot");
        }
    }
    // Panorama holds the Entity six, two double eye rotations (369.25, 370.25) and a
    // panoramaSourceList of pointers whose one element carries the full source shape, 371 to 408.
    if (const auto* o = c.Get<mg::Panorama>("Panorama", SOAP_TYPE_XavoVorunManagementService_Panorama)) {
        c.Ptr(o->parentId, "o->parentId");
        if (o->parentId) c.Eq(*o->parentId, 5000000363ull, "*o->parentId");
        c.Eq(o->id, 5000000364ull, "o->id");
        c.Eq(o->name, "Entity.name.365", "o->name");
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->info, "Entity.info.367", "o->info");
        c.Eq(o->uiOrder, 3000000368u, "o->uiOrder");
        c.Eq(o->eyeRotateH, 369.25, "o->eyeRotateH");
        c.Eq(o->eyeRotateV, 370.25, "o->eyeRotateV");
        c.Size(o->panoramaSourceList.item.size(), 1, "o->panoramaSourceList.item");
        if (o->panoramaSourceList.item.size() > 0) {
        c.Eq(o->panoramaSourceList.item[0]->realSource.id.server, 5000000371ull, "o->panoramaSourceList.item[0]->realSource.id.server");
        c.Eq(o->panoramaSourceList.item[0]->realSource.id.device, 5000000372ull, "o->panoramaSourceList.item[0]->realSource.id.device");
        c.Eq(o->panoramaSourceList.item[0]->realSource.profileId, -100373, "o->panoramaSourceList.item[0]->realSource.profileId");
        c.Eq(o->panoramaSourceList.item[0]->realSource.isAutoOutputProfile, true, "o->panoramaSourceList.item[0]->realSource.isAutoOutputProfile");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[0], 375.5f, "o->panoramaSourceList.item[0]->transMatrix[0]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[1], 376.5f, "o->panoramaSourceList.item[0]->transMatrix[1]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[2], 377.5f, "o->panoramaSourceList.item[0]->transMatrix[2]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[3], 378.5f, "o->panoramaSourceList.item[0]->transMatrix[3]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[4], 379.5f, "o->panoramaSourceList.item[0]->transMatrix[4]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[5], 380.5f, "o->panoramaSourceList.item[0]->transMatrix[5]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[6], 381.5f, "o->panoramaSourceList.item[0]->transMatrix[6]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[7], 382.5f, "o->panoramaSourceList.item[0]->transMatrix[7]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[8], 383.5f, "o->panoramaSourceList.item[0]->transMatrix[8]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[9], 384.5f, "o->panoramaSourceList.item[0]->transMatrix[9]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[10], 385.5f, "o->panoramaSourceList.item[0]->transMatrix[10]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[11], 386.5f, "o->panoramaSourceList.item[0]->transMatrix[11]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[12], 387.5f, "o->panoramaSourceList.item[0]->transMatrix[12]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[13], 388.5f, "o->panoramaSourceList.item[0]->transMatrix[13]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[14], 389.5f, "o->panoramaSourceList.item[0]->transMatrix[14]");
        c.Eq(o->panoramaSourceList.item[0]->transMatrix[15], 390.5f, "o->panoramaSourceList.item[0]->transMatrix[15]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[0], 391.5f, "o->panoramaSourceList.item[0]->homoMatrix[0]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[1], 392.5f, "o->panoramaSourceList.item[0]->homoMatrix[1]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[2], 393.5f, "o->panoramaSourceList.item[0]->homoMatrix[2]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[3], 394.5f, "o->panoramaSourceList.item[0]->homoMatrix[3]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[4], 395.5f, "o->panoramaSourceList.item[0]->homoMatrix[4]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[5], 396.5f, "o->panoramaSourceList.item[0]->homoMatrix[5]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[6], 397.5f, "o->panoramaSourceList.item[0]->homoMatrix[6]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[7], 398.5f, "o->panoramaSourceList.item[0]->homoMatrix[7]");
        c.Eq(o->panoramaSourceList.item[0]->homoMatrix[8], 399.5f, "o->panoramaSourceList.item[0]->homoMatrix[8]");
        c.Eq(o->panoramaSourceList.item[0]->useParameter, true, "o->panoramaSourceList.item[0]->useParameter");
        c.Eq(o->panoramaSourceList.item[0]->rotateX, -100401, "o->panoramaSourceList.item[0]->rotateX");
        c.Eq(o->panoramaSourceList.item[0]->rotateY, -100402, "o->panoramaSourceList.item[0]->rotateY");
        c.Eq(o->panoramaSourceList.item[0]->rotateZ, -100403, "o->panoramaSourceList.item[0]->rotateZ");
        c.Eq(o->panoramaSourceList.item[0]->scale, 404.25, "o->panoramaSourceList.item[0]->scale");
        c.Eq(o->panoramaSourceList.item[0]->transX, 405.25, "o->panoramaSourceList.item[0]->transX");
        c.Eq(o->panoramaSourceList.item[0]->transY, 406.25, "o->panoramaSourceList.item[0]->transY");
        c.Eq(o->panoramaSourceList.item[0]->transZ, 407.25, "o->panoramaSourceList.item[0]->transZ");
        c.Eq(o->panoramaSourceList.item[0]->yDisplayRot, 408.25, "o->panoramaSourceList.item[0]->yDisplayRot");
        }
    }
    // PanoramaList holds pointers to Panorama; the listed panorama's source list is empty, and 416
    // is the last serial of this function.
    if (const auto* o = c.Get<mg::PanoramaList>("PanoramaList", SOAP_TYPE_XavoVorunManagementService_PanoramaList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Ptr(o->item[0]->parentId, "o->item[0]->parentId");
        if (o->item[0]->parentId) c.Eq(*o->item[0]->parentId, 5000000409ull, "*o->item[0]->parentId");
        c.Eq(o->item[0]->id, 5000000410ull, "o->item[0]->id");
        c.Eq(o->item[0]->name, "Entity.name.411", "o->item[0]->name");
        c.Eq(o->item[0]->enable, true, "o->item[0]->enable");
        c.Eq(o->item[0]->info, "Entity.info.413", "o->item[0]->info");
        c.Eq(o->item[0]->uiOrder, 3000000414u, "o->item[0]->uiOrder");
        c.Eq(o->item[0]->eyeRotateH, 415.25, "o->item[0]->eyeRotateH");
        c.Eq(o->item[0]->eyeRotateV, 416.25, "o->item[0]->eyeRotateV");
        c.Size(o->item[0]->panoramaSourceList.item.size(), 0, "o->item[0]->panoramaSourceList.item");
        }
    }
}

// Checks the server status, volume, local display, retrieval, directory and system report types.
// Serials restart at 1 and end at 98.
void CheckSchemaStatus(SchemaChecker& c)
{
    // ServerConnectionStatusItem mixes widths: id, failoverTargetId and launchedTime are 64-bit
    // (1, 4, 5), while serverType and status are unsigned 32-bit (2, 3).
    if (const auto* o = c.Get<mg::ServerConnectionStatusItem>("ServerConnectionStatusItem", SOAP_TYPE_XavoVorunManagementService_ServerConnectionStatusItem)) {
        c.Eq(o->id, 5000000001ull, "o->id");
        c.Eq(o->serverType, 3000000002u, "o->serverType");
        c.Eq(o->status, 3000000003u, "o->status");
        c.Eq(o->failoverTargetId, 5000000004ull, "o->failoverTargetId");
        c.Eq(o->launchedTime, 5000000005ull, "o->launchedTime");
    }
    // ServerConnectionStatusList holds values; its one element is 6 to 10.
    if (const auto* o = c.Get<mg::ServerConnectionStatusList>("ServerConnectionStatusList", SOAP_TYPE_XavoVorunManagementService_ServerConnectionStatusList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id, 5000000006ull, "o->item[0].id");
        c.Eq(o->item[0].serverType, 3000000007u, "o->item[0].serverType");
        c.Eq(o->item[0].status, 3000000008u, "o->item[0].status");
        c.Eq(o->item[0].failoverTargetId, 5000000009ull, "o->item[0].failoverTargetId");
        c.Eq(o->item[0].launchedTime, 5000000010ull, "o->item[0].launchedTime");
        }
    }
    // ServerDetailStatusOverviewItem holds id, serverType and a statusList of name/value string
    // pairs under the NameValueStringPairItem prefix, 13 and 14.
    if (const auto* o = c.Get<mg::ServerDetailStatusOverviewItem>("ServerDetailStatusOverviewItem", SOAP_TYPE_XavoVorunManagementService_ServerDetailStatusOverviewItem)) {
        c.Eq(o->id, 5000000011ull, "o->id");
        c.Eq(o->serverType, 3000000012u, "o->serverType");
        c.Size(o->statusList.item.size(), 1, "o->statusList.item");
        if (o->statusList.item.size() > 0) {
        c.Eq(o->statusList.item[0].name, "NameValueStringPairItem.name.13", "o->statusList.item[0].name");
        c.Eq(o->statusList.item[0].value, "NameValueStringPairItem.value.14", "o->statusList.item[0].value");
        }
    }
    // ServerDetailStatusOverviewList holds values; the listed item's statusList is empty.
    if (const auto* o = c.Get<mg::ServerDetailStatusOverviewList>("ServerDetailStatusOverviewList", SOAP_TYPE_XavoVorunManagementService_ServerDetailStatusOverviewList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id, 5000000015ull, "o->item[0].id");
        c.Eq(o->item[0].serverType, 3000000016u, "o->item[0].serverType");
        c.Size(o->item[0].statusList.item.size(), 0, "o->item[0].statusList.item");
        }
    }
    // VolumeOwner holds a 64-bit managementServerId (17) and two strings.
    if (const auto* o = c.Get<mg::VolumeOwner>("VolumeOwner", SOAP_TYPE_XavoVorunManagementService_VolumeOwner)) {
        c.Eq(o->managementServerId, 5000000017ull, "o->managementServerId");
        c.Eq(o->managementServerName, "VolumeOwner.managementServerName.18", "o->managementServerName");
        c.Eq(o->version, "VolumeOwner.version.19", "o->version");
    }
    // VolumeStatus holds two pointers, owner to a VolumeOwner and state to an unsigned value; each
    // is checked for presence and read only when set. Neither pointer consumes a serial: owner's
    // leaves are 20 to 22 and state is 23.
    if (const auto* o = c.Get<mg::VolumeStatus>("VolumeStatus", SOAP_TYPE_XavoVorunManagementService_VolumeStatus)) {
        c.Ptr(o->owner, "o->owner");
        if (o->owner) {
        c.Eq(o->owner->managementServerId, 5000000020ull, "o->owner->managementServerId");
        c.Eq(o->owner->managementServerName, "VolumeOwner.managementServerName.21", "o->owner->managementServerName");
        c.Eq(o->owner->version, "VolumeOwner.version.22", "o->owner->version");
        }
        c.Ptr(o->state, "o->state");
        // state points to a scalar, so the value is reached by dereferencing, guarded like
        // parentId in the entity checks.
        if (o->state) c.Eq(*o->state, 3000000023u, "*o->state");
    }
    // VolumeItem holds Id, name and three unsigned values, then an embedded status whose owner (29
    // to 31) and state (32) pointers are both set at this level.
    if (const auto* o = c.Get<mg::VolumeItem>("VolumeItem", SOAP_TYPE_XavoVorunManagementService_VolumeItem)) {
        c.Eq(o->Id, 3000000024u, "o->Id");
        c.Eq(o->name, "VolumeItem.name.25", "o->name");
        c.Eq(o->currentAttachedServiceType, 3000000026u, "o->currentAttachedServiceType");
        c.Eq(o->size, 3000000027u, "o->size");
        c.Eq(o->usedSize, 3000000028u, "o->usedSize");
        c.Ptr(o->status.owner, "o->status.owner");
        if (o->status.owner) {
        c.Eq(o->status.owner->managementServerId, 5000000029ull, "o->status.owner->managementServerId");
        c.Eq(o->status.owner->managementServerName, "VolumeOwner.managementServerName.30", "o->status.owner->managementServerName");
        c.Eq(o->status.owner->version, "VolumeOwner.version.31", "o->status.owner->version");
        }
        c.Ptr(o->status.state, "o->status.state");
        if (o->status.state) c.Eq(*o->status.state, 3000000032u, "*o->status.state");
    }
    // VolumeList holds values. Inside the listed volume, owner, a structure, must be unset while
    // state, a scalar, is still set to 3000000038, so a pointer inside a list element follows the
    // kind of thing it points to.
    if (const auto* o = c.Get<mg::VolumeList>("VolumeList", SOAP_TYPE_XavoVorunManagementService_VolumeList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].Id, 3000000033u, "o->item[0].Id");
        c.Eq(o->item[0].name, "VolumeItem.name.34", "o->item[0].name");
        c.Eq(o->item[0].currentAttachedServiceType, 3000000035u, "o->item[0].currentAttachedServiceType");
        c.Eq(o->item[0].size, 3000000036u, "o->item[0].size");
        c.Eq(o->item[0].usedSize, 3000000037u, "o->item[0].usedSize");
        c.Null(o->item[0].status.owner, "o->item[0].status.owner");
        c.Ptr(o->item[0].status.state, "o->item[0].status.state");
        if (o->item[0].status.state) c.Eq(*o->item[0].status.state, 3000000038u, "*o->item[0].status.state");
        }
    }
    // VolumeGroupItem holds an unsigned Id, a name, an isDefault flag at 41, a plain list of two
    // unsigned volume ids and a plain list of two 64-bit device ids.
    if (const auto* o = c.Get<mg::VolumeGroupItem>("VolumeGroupItem", SOAP_TYPE_XavoVorunManagementService_VolumeGroupItem)) {
        c.Eq(o->Id, 3000000039u, "o->Id");
        c.Eq(o->name, "VolumeGroupItem.name.40", "o->name");
        c.Eq(o->isDefault, true, "o->isDefault");
        c.Size(o->volumeIdList.id.size(), 2, "o->volumeIdList.id");
        if (o->volumeIdList.id.size() > 0) c.Eq(o->volumeIdList.id[0], 3000000042u, "o->volumeIdList.id[0]");
        if (o->volumeIdList.id.size() > 1) c.Eq(o->volumeIdList.id[1], 3000000043u, "o->volumeIdList.id[1]");
        c.Size(o->deviceList.id.size(), 2, "o->deviceList.id");
        if (o->deviceList.id.size() > 0) c.Eq(o->deviceList.id[0], 5000000044ull, "o->deviceList.id[0]");
        if (o->deviceList.id.size() > 1) c.Eq(o->deviceList.id[1], 5000000045ull, "o->deviceList.id[1]");
    }
    // VolumeGroupList holds values; both plain id lists of the listed group keep two entries, 49
    // to 52.
    if (const auto* o = c.Get<mg::VolumeGroupList>("VolumeGroupList", SOAP_TYPE_XavoVorunManagementService_VolumeGroupList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].Id, 3000000046u, "o->item[0].Id");
        c.Eq(o->item[0].name, "VolumeGroupItem.name.47", "o->item[0].name");
        c.Eq(o->item[0].isDefault, true, "o->item[0].isDefault");
        c.Size(o->item[0].volumeIdList.id.size(), 2, "o->item[0].volumeIdList.id");
        if (o->item[0].volumeIdList.id.size() > 0) c.Eq(o->item[0].volumeIdList.id[0], 3000000049u, "o->item[0].volumeIdList.id[0]");
        if (o->item[0].volumeIdList.id.size() > 1) c.Eq(o->item[0].volumeIdList.id[1], 3000000050u, "o->item[0].volumeIdList.id[1]");
        c.Size(o->item[0].deviceList.id.size(), 2, "o->item[0].deviceList.id");
        if (o->item[0].deviceList.id.size() > 0) c.Eq(o->item[0].deviceList.id[0], 5000000051ull, "o->item[0].deviceList.id[0]");
        if (o->item[0].deviceList.id.size() > 1) c.Eq(o->item[0].deviceList.id[1], 5000000052ull, "o->item[0].deviceList.id[1]");
        }
    }
    // ParametersUIOptions holds two plain string lists, two entries each, 53 to 56, both under the
    // stringList prefix.
    if (const auto* o = c.Get<mg::ParametersUIOptions>("ParametersUIOptions", SOAP_TYPE_XavoVorunManagementService_ParametersUIOptions)) {
        c.Size(o->screenResolutionOption.item.size(), 2, "o->screenResolutionOption.item");
        if (o->screenResolutionOption.item.size() > 0) c.Eq(o->screenResolutionOption.item[0], "stringList.item.53", "o->screenResolutionOption.item[0]");
        if (o->screenResolutionOption.item.size() > 1) c.Eq(o->screenResolutionOption.item[1], "stringList.item.54", "o->screenResolutionOption.item[1]");
        c.Size(o->gridLayoutOption.item.size(), 2, "o->gridLayoutOption.item");
        if (o->gridLayoutOption.item.size() > 0) c.Eq(o->gridLayoutOption.item[0], "stringList.item.55", "o->gridLayoutOption.item[0]");
        if (o->gridLayoutOption.item.size() > 1) c.Eq(o->gridLayoutOption.item[1], "stringList.item.56", "o->gridLayoutOption.item[1]");
    }
    // AutoScanSetting holds an enable flag at 57 and an unsigned autoScanInterval at 58.
    if (const auto* o = c.Get<mg::AutoScanSetting>("AutoScanSetting", SOAP_TYPE_XavoVorunManagementService_AutoScanSetting)) {
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->autoScanInterval, 3000000058u, "o->autoScanInterval");
    }
    // ToolBarSetting holds three flags (59 to 61) and the dateFormat and timeFormat strings at 62
    // and 63.
    if (const auto* o = c.Get<mg::ToolBarSetting>("ToolBarSetting", SOAP_TYPE_XavoVorunManagementService_ToolBarSetting)) {
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->showDate, true, "o->showDate");
        c.Eq(o->showTime, true, "o->showTime");
        c.Eq(o->dateFormat, "ToolBarSetting.dateFormat.62", "o->dateFormat");
        c.Eq(o->timeFormat, "ToolBarSetting.timeFormat.63", "o->timeFormat");
    }
    // DisplayCameraListItem pairs a 64-bit id (64) with an unsigned selectedStream (65).
    if (const auto* o = c.Get<mg::DisplayCameraListItem>("DisplayCameraListItem", SOAP_TYPE_XavoVorunManagementService_DisplayCameraListItem)) {
        c.Eq(o->id, 5000000064ull, "o->id");
        c.Eq(o->selectedStream, 3000000065u, "o->selectedStream");
    }
    // DisplayCameraList holds values; its one element is 66 and 67.
    if (const auto* o = c.Get<mg::DisplayCameraList>("DisplayCameraList", SOAP_TYPE_XavoVorunManagementService_DisplayCameraList)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() > 0) {
        c.Eq(o->item[0].id, 5000000066ull, "o->item[0].id");
        c.Eq(o->item[0].selectedStream, 3000000067u, "o->item[0].selectedStream");
        }
    }
    // LocalDisplaySetting holds an enable flag, two strings, two flags, embedded autoScan (73, 74)
    // and toolBar (75 to 79) settings and a one-element cameraList, 68 to 81.
    if (const auto* o = c.Get<mg::LocalDisplaySetting>("LocalDisplaySetting", SOAP_TYPE_XavoVorunManagementService_LocalDisplaySetting)) {
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->selectedGridLayout, "LocalDisplaySetting.selectedGridLayout.69", "o->selectedGridLayout");
        c.Eq(o->screenResolution, "LocalDisplaySetting.screenResolution.70", "o->screenResolution");
        c.Eq(o->fixAspectRatio, true, "o->fixAspectRatio");
        c.Eq(o->cameraNameOSD, true, "o->cameraNameOSD");
        c.Eq(o->autoScan.enable, true, "o->autoScan.enable");
        c.Eq(o->autoScan.autoScanInterval, 3000000074u, "o->autoScan.autoScanInterval");
        c.Eq(o->toolBar.enable, true, "o->toolBar.enable");
        c.Eq(o->toolBar.showDate, true, "o->toolBar.showDate");
        c.Eq(o->toolBar.showTime, true, "o->toolBar.showTime");
        c.Eq(o->toolBar.dateFormat, "ToolBarSetting.dateFormat.78", "o->toolBar.dateFormat");
        c.Eq(o->toolBar.timeFormat, "ToolBarSetting.timeFormat.79", "o->toolBar.timeFormat");
        c.Size(o->cameraList.item.size(), 1, "o->cameraList.item");
        if (o->cameraList.item.size() > 0) {
        c.Eq(o->cameraList.item[0].id, 5000000080ull, "o->cameraList.item[0].id");
        c.Eq(o->cameraList.item[0].selectedStream, 3000000081u, "o->cameraList.item[0].selectedStream");
        }
    }
    // EdgeRetrieveConfig holds an enable flag at 82 and three unsigned values, 83 to 85.
    if (const auto* o = c.Get<mg::EdgeRetrieveConfig>("EdgeRetrieveConfig", SOAP_TYPE_XavoVorunManagementService_EdgeRetrieveConfig)) {
        c.Eq(o->enable, true, "o->enable");
        c.Eq(o->startTime, 3000000083u, "o->startTime");
        c.Eq(o->duration, 3000000084u, "o->duration");
        c.Eq(o->maxConnectionCount, 3000000085u, "o->maxConnectionCount");
    }
    // LDAPConfig holds an enable flag, server_addr, an unsigned server_port and baseDN, 86 to 89.
    if (const auto* o = c.Get<mg::LDAPConfig>("LDAPConfig", SOAP_TYPE_XavoVorunManagementService_LDAPConfig)) {
        c.Eq(o->enable, true, "o->enable");
        // The expected text keeps the schema spelling server-addr with a hyphen, while the
        // accessor is server_addr.
        c.Eq(o->server_addr, "LDAPConfig.server-addr.87", "o->server_addr");
        c.Eq(o->server_port, 3000000088u, "o->server_port");
        c.Eq(o->baseDN, "LDAPConfig.baseDN.89", "o->baseDN");
    }
    // SystemReportActionParameter has the same shape as MetadataReportActionParameter in the
    // action checks, with its own serials 90 to 98 and the SystemReportActionParameter prefix on
    // description.
    if (const auto* o = c.Get<mg::SystemReportActionParameter>("SystemReportActionParameter", SOAP_TYPE_XavoVorunManagementService_SystemReportActionParameter)) {
        c.Eq(o->typeId, 3000000090u, "o->typeId");
        c.Size(o->reportSourceList.item.size(), 1, "o->reportSourceList.item");
        if (o->reportSourceList.item.size() > 0) {
        c.Eq(o->reportSourceList.item[0].serverId, 5000000091ull, "o->reportSourceList.item[0].serverId");
        c.Size(o->reportSourceList.item[0].deviceIdList.id.size(), 2, "o->reportSourceList.item[0].deviceIdList.id");
        if (o->reportSourceList.item[0].deviceIdList.id.size() > 0) c.Eq(o->reportSourceList.item[0].deviceIdList.id[0], 5000000092ull, "o->reportSourceList.item[0].deviceIdList.id[0]");
        if (o->reportSourceList.item[0].deviceIdList.id.size() > 1) c.Eq(o->reportSourceList.item[0].deviceIdList.id[1], 5000000093ull, "o->reportSourceList.item[0].deviceIdList.id[1]");
        }
        c.Eq(o->reportTimeFrom, 3000000094u, "o->reportTimeFrom");
        c.Eq(o->reportTimeTo, 3000000095u, "o->reportTimeTo");
        c.Eq(o->description, "SystemReportActionParameter.description.96", "o->description");
        c.Size(o->emailIdList.id.size(), 2, "o->emailIdList.id");
        if (o->emailIdList.id.size() > 0) c.Eq(o->emailIdList.id[0], 3000000097u, "o->emailIdList.id[0]");
        if (o->emailIdList.id.size() > 1) c.Eq(o->emailIdList.id[1], 3000000098u, "o->emailIdList.id[1]");
    }
}

} // namespace xatest
