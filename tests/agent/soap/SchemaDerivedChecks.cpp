// An entity list whose items are every descendant of Entity by xsi:type,
// each holding only its own required members, beside view items and an
// address book entry that leave out the members with non-zero defaults.
#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/SchemaTestSupport.h"

namespace xatest {

namespace mg = XavoVorunManagementService;

// Compares the objects read from the schema samples with the values their members must hold. Each
// c.Eq, c.Size, c.Null or c.Ptr call checks one member under the label passed last. Each block
// runs only when c.Get returns an object of the named type.
void CheckSchemaDerivedEntities(SchemaChecker& c)
{
    // EntityList holds base-class pointers whose real class comes from each item's xsi:type, and
    // the checks below walk it by position.
    if (const auto* o = c.Get<mg::EntityList>("EntityList", SOAP_TYPE_XavoVorunManagementService_EntityList)) {
        // 36 items, one for each class checked below.
        c.Size(o->item.size(), 36, "o->item");
        // Every block is guarded by the list's size, so a short list fails the count check above
        // instead of indexing past the end.
        if (o->item.size() > 0) {
            // The label names the class expected at that position, so a failure shows which item
            // went wrong.
            c.Eq(o->item[0]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Camera, "o->item[0] (Camera)");
            // The static_cast is taken only after the type code matches. An item of the wrong
            // class fails one check, and its members are never read through the wrong class.
            if (o->item[0]->soap_type() == SOAP_TYPE_XavoVorunManagementService_Camera) {
                const auto* d = static_cast<const mg::Camera*>(o->item[0]);
                // id is expected to be 0 in every item: only each class's own members carry
                // values, and the inherited id stays at its default.
                c.Eq(d->id, 0u, "d->id");
                // 5000000001 exceeds the 32-bit unsigned maximum of 4294967295. A reader that
                // narrowed it to 32 bits would give 5000000001 - 4294967296 = 705032705, so this
                // check catches that.
                c.Eq(d->audioAllocateSourceId, 5000000001ull, "d->audioAllocateSourceId");
                // Optional members are held by pointer. With the member absent from the item, the
                // pointer must stay null.
                c.Null(d->outputProfileList, "d->outputProfileList");
            }
        }
        if (o->item.size() > 1) {
            // CameraIndicator combines a nested id pair, signed numbers and a boolean, so one item
            // covers three kinds of reader.
            c.Eq(o->item[1]->soap_type(), SOAP_TYPE_XavoVorunManagementService_CameraIndicator, "o->item[1] (CameraIndicator)");
            if (o->item[1]->soap_type() == SOAP_TYPE_XavoVorunManagementService_CameraIndicator) {
                const auto* d = static_cast<const mg::CameraIndicator*>(o->item[1]);
                c.Eq(d->id, 0u, "d->id");
                // The associated id is a nested server/device pair. Both halves are 64-bit and
                // checked separately, so swapping them fails.
                c.Eq(d->associateCameraId.server, 5000000002ull, "d->associateCameraId.server");
                c.Eq(d->associateCameraId.device, 5000000003ull, "d->associateCameraId.device");
                // Signed members expect negative values, so a reader that dropped the sign or read
                // them as unsigned would fail.
                c.Eq(d->profileId, -100004, "d->profileId");
                // Booleans are expected to be true, unlike a zero default, so a member left unread
                // is caught.
                c.Eq(d->showFOV, true, "d->showFOV");
                c.Eq(d->fovRange, -100006, "d->fovRange");
                c.Eq(d->fovStartAngle, -100007, "d->fovStartAngle");
                c.Eq(d->fovSweepAngle, -100008, "d->fovSweepAngle");
            }
        }
        if (o->item.size() > 2) {
            c.Eq(o->item[2]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Carousel, "o->item[2] (Carousel)");
            if (o->item[2]->soap_type() == SOAP_TYPE_XavoVorunManagementService_Carousel) {
                const auto* d = static_cast<const mg::Carousel*>(o->item[2]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->displayTime, -100009, "d->displayTime");
                // Contained list members are present but empty: their item vector must have size
                // 0.
                c.Size(d->carouselSourceList.item.size(), 0, "d->carouselSourceList.item");
            }
        }
        if (o->item.size() > 3) {
            c.Eq(o->item[3]->soap_type(), SOAP_TYPE_XavoVorunManagementService_DigitalInput, "o->item[3] (DigitalInput)");
            if (o->item[3]->soap_type() == SOAP_TYPE_XavoVorunManagementService_DigitalInput) {
                const auto* d = static_cast<const mg::DigitalInput*>(o->item[3]);
                // DigitalInput has nothing of its own checked here, so its block checks only the
                // type and id. The same holds for ManageServerBasicConfigItem, Microphone,
                // OutputRelay and Speaker.
                c.Eq(d->id, 0u, "d->id");
            }
        }
        if (o->item.size() > 4) {
            c.Eq(o->item[4]->soap_type(), SOAP_TYPE_XavoVorunManagementService_EMapIndicator, "o->item[4] (EMapIndicator)");
            if (o->item[4]->soap_type() == SOAP_TYPE_XavoVorunManagementService_EMapIndicator) {
                const auto* d = static_cast<const mg::EMapIndicator*>(o->item[4]);
                c.Eq(d->id, 0u, "d->id");
                // EMapIndicator's three numbers are all signed, and its subIndicatorList below
                // holds no items.
                c.Eq(d->imageId, -100010, "d->imageId");
                c.Eq(d->subIconScaleMode, -100011, "d->subIconScaleMode");
                c.Eq(d->subIconScale, -100012, "d->subIconScale");
                c.Size(d->subIndicatorList.item.size(), 0, "d->subIndicatorList.item");
            }
        }
        if (o->item.size() > 5) {
            c.Eq(o->item[5]->soap_type(), SOAP_TYPE_XavoVorunManagementService_GroupIPEntity, "o->item[5] (GroupIPEntity)");
            if (o->item[5]->soap_type() == SOAP_TYPE_XavoVorunManagementService_GroupIPEntity) {
                const auto* d = static_cast<const mg::GroupIPEntity*>(o->item[5]);
                c.Eq(d->id, 0u, "d->id");
                // String members are compared by content. Each expected string contains its class
                // and member names, so a string landing in another member is plain in the failure.
                c.Eq(d->brand, "GroupIPEntity.brand.13", "d->brand");
                c.Eq(d->model, "GroupIPEntity.model.14", "d->model");
                c.Eq(d->loginName, "GroupIPEntity.loginName.15", "d->loginName");
                c.Eq(d->password, "GroupIPEntity.password.16", "d->password");
                // Here childList is a contained list, checked by its size, not a pointer.
                c.Size(d->childList.item.size(), 0, "d->childList.item");
                c.Eq(d->feasibleBrand, "GroupIPEntity.feasibleBrand.17", "d->feasibleBrand");
                c.Eq(d->feasibleModel, "GroupIPEntity.feasibleModel.18", "d->feasibleModel");
            }
        }
        if (o->item.size() > 6) {
            c.Eq(o->item[6]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IODevice, "o->item[6] (IODevice)");
            if (o->item[6]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IODevice) {
                const auto* d = static_cast<const mg::IODevice*>(o->item[6]);
                c.Eq(d->id, 0u, "d->id");
                // type is an ordinary string member, compared by content like the others.
                c.Eq(d->type, "IODevice.type.19", "d->type");
                // 3000000020 is above the signed 32-bit maximum of 2147483647 but within unsigned
                // 32 bits, so it survives only an unsigned read.
                c.Eq(d->addr, 3000000020u, "d->addr");
            }
        }
        if (o->item.size() > 7) {
            c.Eq(o->item[7]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IODeviceIndicator, "o->item[7] (IODeviceIndicator)");
            if (o->item[7]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IODeviceIndicator) {
                const auto* d = static_cast<const mg::IODeviceIndicator*>(o->item[7]);
                c.Eq(d->id, 0u, "d->id");
                // Both 64-bit halves of associateDeviceId are checked, as for the other indicator
                // pairs.
                c.Eq(d->associateDeviceId.server, 5000000021ull, "d->associateDeviceId.server");
                c.Eq(d->associateDeviceId.device, 5000000022ull, "d->associateDeviceId.device");
            }
        }
        if (o->item.size() > 8) {
            c.Eq(o->item[8]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IOEntity, "o->item[8] (IOEntity)");
            if (o->item[8]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IOEntity) {
                const auto* d = static_cast<const mg::IOEntity*>(o->item[8]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->mode, 151, "d->mode");
            }
        }
        if (o->item.size() > 9) {
            c.Eq(o->item[9]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IOIndicator, "o->item[9] (IOIndicator)");
            if (o->item[9]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IOIndicator) {
                const auto* d = static_cast<const mg::IOIndicator*>(o->item[9]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->associateIOId.server, 5000000024ull, "d->associateIOId.server");
                c.Eq(d->associateIOId.device, 5000000025ull, "d->associateIOId.device");
            }
        }
        if (o->item.size() > 10) {
            c.Eq(o->item[10]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IPEntity, "o->item[10] (IPEntity)");
            if (o->item[10]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IPEntity) {
                const auto* d = static_cast<const mg::IPEntity*>(o->item[10]);
                c.Eq(d->id, 0u, "d->id");
                // IPEntity's interfaceList is present but holds no items.
                c.Size(d->interfaceList.item.size(), 0, "d->interfaceList.item");
            }
        }
        if (o->item.size() > 11) {
            c.Eq(o->item[11]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IVSChannel, "o->item[11] (IVSChannel)");
            if (o->item[11]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IVSChannel) {
                const auto* d = static_cast<const mg::IVSChannel*>(o->item[11]);
                c.Eq(d->id, 0u, "d->id");
                // IVSChannel mixes two strings with an unsigned count above 2147483647.
                c.Eq(d->pluginNodeId, "IVSChannel.pluginNodeId.26", "d->pluginNodeId");
                c.Eq(d->belongedSN, "IVSChannel.belongedSN.27", "d->belongedSN");
                c.Eq(d->countingLogFrequency, 3000000028u, "d->countingLogFrequency");
            }
        }
        if (o->item.size() > 12) {
            c.Eq(o->item[12]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IVSPlugin, "o->item[12] (IVSPlugin)");
            if (o->item[12]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IVSPlugin) {
                const auto* d = static_cast<const mg::IVSPlugin*>(o->item[12]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->pluginId, "IVSPlugin.pluginId.29", "d->pluginId");
                // In IVSPlugin, childList is an optional pointer left null. This differs from
                // GroupIPEntity's childList, which is a contained list checked by size.
                c.Null(d->childList, "d->childList");
            }
        }
        if (o->item.size() > 13) {
            // Positions follow the byte order of the class names, so IVSServer sits before
            // Indicator: uppercase V sorts before lowercase n.
            c.Eq(o->item[13]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IVSServer, "o->item[13] (IVSServer)");
            if (o->item[13]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IVSServer) {
                const auto* d = static_cast<const mg::IVSServer*>(o->item[13]);
                c.Eq(d->id, 0u, "d->id");
                // attachedMDSId is a 64-bit member here and in the config item below.
                c.Eq(d->attachedMDSId, 5000000030ull, "d->attachedMDSId");
            }
        }
        if (o->item.size() > 14) {
            c.Eq(o->item[14]->soap_type(), SOAP_TYPE_XavoVorunManagementService_IVSServerBasicConfigItem, "o->item[14] (IVSServerBasicConfigItem)");
            if (o->item[14]->soap_type() == SOAP_TYPE_XavoVorunManagementService_IVSServerBasicConfigItem) {
                const auto* d = static_cast<const mg::IVSServerBasicConfigItem*>(o->item[14]);
                c.Eq(d->id, 0u, "d->id");
                // The config item has its own expected attachedMDSId, different from IVSServer's,
                // so mixing up the two classes' readers fails.
                c.Eq(d->attachedMDSId, 5000000031ull, "d->attachedMDSId");
            }
        }
        if (o->item.size() > 15) {
            c.Eq(o->item[15]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Indicator, "o->item[15] (Indicator)");
            if (o->item[15]->soap_type() == SOAP_TYPE_XavoVorunManagementService_Indicator) {
                const auto* d = static_cast<const mg::Indicator*>(o->item[15]);
                c.Eq(d->id, 0u, "d->id");
                // Indicator checks seven members, six signed numbers and a boolean. No two
                // expected numbers or strings in this list are the same, so a reader that fills
                // members out of order fails.
                c.Eq(d->scaledWidth, -100032, "d->scaledWidth");
                c.Eq(d->scaledHeight, -100033, "d->scaledHeight");
                c.Eq(d->relativePosX, -100034, "d->relativePosX");
                c.Eq(d->relativePosY, -100035, "d->relativePosY");
                c.Eq(d->rotateAngle, -100036, "d->rotateAngle");
                c.Eq(d->flip, true, "d->flip");
                c.Eq(d->iconImageId, -100038, "d->iconImageId");
            }
        }
        if (o->item.size() > 16) {
            c.Eq(o->item[16]->soap_type(), SOAP_TYPE_XavoVorunManagementService_ManageServer, "o->item[16] (ManageServer)");
            if (o->item[16]->soap_type() == SOAP_TYPE_XavoVorunManagementService_ManageServer) {
                const auto* d = static_cast<const mg::ManageServer*>(o->item[16]);
                c.Eq(d->id, 0u, "d->id");
                // webPort must keep its full unsigned value, above the signed 32-bit range.
                c.Eq(d->webPort, 3000000039u, "d->webPort");
            }
        }
        if (o->item.size() > 17) {
            c.Eq(o->item[17]->soap_type(), SOAP_TYPE_XavoVorunManagementService_ManageServerBasicConfigItem, "o->item[17] (ManageServerBasicConfigItem)");
            if (o->item[17]->soap_type() == SOAP_TYPE_XavoVorunManagementService_ManageServerBasicConfigItem) {
                const auto* d = static_cast<const mg::ManageServerBasicConfigItem*>(o->item[17]);
                c.Eq(d->id, 0u, "d->id");
            }
        }
        if (o->item.size() > 18) {
            c.Eq(o->item[18]->soap_type(), SOAP_TYPE_XavoVorunManagementService_MetadataNode, "o->item[18] (MetadataNode)");
            if (o->item[18]->soap_type() == SOAP_TYPE_XavoVorunManagementService_MetadataNode) {
                const auto* d = static_cast<const mg::MetadataNode*>(o->item[18]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->pluginNodeId, "MetadataNode.pluginNodeId.40", "d->pluginNodeId");
                // Same pattern as IVSPlugin: an optional childList pointer left null.
                c.Null(d->childList, "d->childList");
            }
        }
        if (o->item.size() > 19) {
            c.Eq(o->item[19]->soap_type(), SOAP_TYPE_XavoVorunManagementService_MetadataNodeIndicator, "o->item[19] (MetadataNodeIndicator)");
            if (o->item[19]->soap_type() == SOAP_TYPE_XavoVorunManagementService_MetadataNodeIndicator) {
                const auto* d = static_cast<const mg::MetadataNodeIndicator*>(o->item[19]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->associateNodeId.server, 5000000041ull, "d->associateNodeId.server");
                c.Eq(d->associateNodeId.device, 5000000042ull, "d->associateNodeId.device");
            }
        }
        if (o->item.size() > 20) {
            c.Eq(o->item[20]->soap_type(), SOAP_TYPE_XavoVorunManagementService_MetadataServer, "o->item[20] (MetadataServer)");
            if (o->item[20]->soap_type() == SOAP_TYPE_XavoVorunManagementService_MetadataServer) {
                const auto* d = static_cast<const mg::MetadataServer*>(o->item[20]);
                c.Eq(d->id, 0u, "d->id");
                // filterEngineVersion is a string, checked by content.
                c.Eq(d->filterEngineVersion, "MetadataServer.filterEngineVersion.43", "d->filterEngineVersion");
                // The five limits are separate unsigned members, each with its own value. A reader
                // that shifted them by one member fails from the first shifted check onward.
                c.Eq(d->maxLiveviewConnectionOfSpec, 3000000044u, "d->maxLiveviewConnectionOfSpec");
                c.Eq(d->maxPlaybackConnectionOfSpec, 3000000045u, "d->maxPlaybackConnectionOfSpec");
                c.Eq(d->maxEnabledDeviceChannelNum, 3000000046u, "d->maxEnabledDeviceChannelNum");
                c.Eq(d->maxLiveviewConnection, 3000000047u, "d->maxLiveviewConnection");
                c.Eq(d->maxPlaybackConnection, 3000000048u, "d->maxPlaybackConnection");
            }
        }
        if (o->item.size() > 21) {
            // The basic config item checks only the two connection limits. Its values differ from
            // MetadataServer's, so mixing up the two readers fails.
            c.Eq(o->item[21]->soap_type(), SOAP_TYPE_XavoVorunManagementService_MetadataServerBasicConfigItem, "o->item[21] (MetadataServerBasicConfigItem)");
            if (o->item[21]->soap_type() == SOAP_TYPE_XavoVorunManagementService_MetadataServerBasicConfigItem) {
                const auto* d = static_cast<const mg::MetadataServerBasicConfigItem*>(o->item[21]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->maxLiveviewConnection, 3000000049u, "d->maxLiveviewConnection");
                c.Eq(d->maxPlaybackConnection, 3000000050u, "d->maxPlaybackConnection");
            }
        }
        if (o->item.size() > 22) {
            c.Eq(o->item[22]->soap_type(), SOAP_TYPE_XavoVorunManagementService_MetadataSourceDevice, "o->item[22] (MetadataSourceDevice)");
            if (o->item[22]->soap_type() == SOAP_TYPE_XavoVorunManagementService_MetadataSourceDevice) {
                const auto* d = static_cast<const mg::MetadataSourceDevice*>(o->item[22]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->pluginId, "MetadataSourceDevice.pluginId.51", "d->pluginId");
                c.Null(d->childList, "d->childList");
            }
        }
        if (o->item.size() > 23) {
            c.Eq(o->item[23]->soap_type(), SOAP_TYPE_XavoVorunManagementService_MetadataSourceIndicator, "o->item[23] (MetadataSourceIndicator)");
            if (o->item[23]->soap_type() == SOAP_TYPE_XavoVorunManagementService_MetadataSourceIndicator) {
                const auto* d = static_cast<const mg::MetadataSourceIndicator*>(o->item[23]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->associateSourceId.server, 5000000052ull, "d->associateSourceId.server");
                c.Eq(d->associateSourceId.device, 5000000053ull, "d->associateSourceId.device");
            }
        }
        if (o->item.size() > 24) {
            c.Eq(o->item[24]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Microphone, "o->item[24] (Microphone)");
            if (o->item[24]->soap_type() == SOAP_TYPE_XavoVorunManagementService_Microphone) {
                const auto* d = static_cast<const mg::Microphone*>(o->item[24]);
                c.Eq(d->id, 0u, "d->id");
            }
        }
        if (o->item.size() > 25) {
            c.Eq(o->item[25]->soap_type(), SOAP_TYPE_XavoVorunManagementService_OutputRelay, "o->item[25] (OutputRelay)");
            if (o->item[25]->soap_type() == SOAP_TYPE_XavoVorunManagementService_OutputRelay) {
                const auto* d = static_cast<const mg::OutputRelay*>(o->item[25]);
                c.Eq(d->id, 0u, "d->id");
            }
        }
        if (o->item.size() > 26) {
            c.Eq(o->item[26]->soap_type(), SOAP_TYPE_XavoVorunManagementService_PTZMotor, "o->item[26] (PTZMotor)");
            if (o->item[26]->soap_type() == SOAP_TYPE_XavoVorunManagementService_PTZMotor) {
                const auto* d = static_cast<const mg::PTZMotor*>(o->item[26]);
                c.Eq(d->id, 0u, "d->id");
                // PTZMotor's cameraId is a single 64-bit number, not a server/device pair.
                c.Eq(d->cameraId, 5000000054ull, "d->cameraId");
                // capability is optional and left null.
                c.Null(d->capability, "d->capability");
            }
        }
        if (o->item.size() > 27) {
            c.Eq(o->item[27]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Panorama, "o->item[27] (Panorama)");
            if (o->item[27]->soap_type() == SOAP_TYPE_XavoVorunManagementService_Panorama) {
                const auto* d = static_cast<const mg::Panorama*>(o->item[27]);
                c.Eq(d->id, 0u, "d->id");
                // 55.25 and 56.25 are exact in binary floating point, each a whole number plus a
                // quarter, so an exact comparison can be used for these doubles.
                c.Eq(d->eyeRotateH, 55.25, "d->eyeRotateH");
                c.Eq(d->eyeRotateV, 56.25, "d->eyeRotateV");
                // panoramaSourceList is present but empty.
                c.Size(d->panoramaSourceList.item.size(), 0, "d->panoramaSourceList.item");
            }
        }
        if (o->item.size() > 28) {
            c.Eq(o->item[28]->soap_type(), SOAP_TYPE_XavoVorunManagementService_RecordingServer, "o->item[28] (RecordingServer)");
            if (o->item[28]->soap_type() == SOAP_TYPE_XavoVorunManagementService_RecordingServer) {
                const auto* d = static_cast<const mg::RecordingServer*>(o->item[28]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->devicePackVersion, "RecordingServer.devicePackVersion.57", "d->devicePackVersion");
                // RecordingServer checks the same kind of limits as MetadataServer, with
                // maxEnabledCameraNum in place of maxEnabledDeviceChannelNum.
                c.Eq(d->maxLiveviewConnectionOfSpec, 3000000058u, "d->maxLiveviewConnectionOfSpec");
                c.Eq(d->maxPlaybackConnectionOfSpec, 3000000059u, "d->maxPlaybackConnectionOfSpec");
                c.Eq(d->maxEnabledCameraNum, 3000000060u, "d->maxEnabledCameraNum");
                c.Eq(d->maxLiveviewConnection, 3000000061u, "d->maxLiveviewConnection");
                c.Eq(d->maxPlaybackConnection, 3000000062u, "d->maxPlaybackConnection");
            }
        }
        if (o->item.size() > 29) {
            c.Eq(o->item[29]->soap_type(), SOAP_TYPE_XavoVorunManagementService_RecordingServerBasicConfigItem, "o->item[29] (RecordingServerBasicConfigItem)");
            if (o->item[29]->soap_type() == SOAP_TYPE_XavoVorunManagementService_RecordingServerBasicConfigItem) {
                const auto* d = static_cast<const mg::RecordingServerBasicConfigItem*>(o->item[29]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->maxLiveviewConnection, 3000000063u, "d->maxLiveviewConnection");
                c.Eq(d->maxPlaybackConnection, 3000000064u, "d->maxPlaybackConnection");
            }
        }
        if (o->item.size() > 30) {
            c.Eq(o->item[30]->soap_type(), SOAP_TYPE_XavoVorunManagementService_ServerEntity, "o->item[30] (ServerEntity)");
            if (o->item[30]->soap_type() == SOAP_TYPE_XavoVorunManagementService_ServerEntity) {
                const auto* d = static_cast<const mg::ServerEntity*>(o->item[30]);
                c.Eq(d->id, 0u, "d->id");
                // timeZone is a nested struct, and its two signed members are checked through it.
                c.Eq(d->timeZone.areaCode, -100065, "d->timeZone.areaCode");
                c.Eq(d->timeZone.dst, -100066, "d->timeZone.dst");
                c.Eq(d->totalVolumeSize, 5000000067ull, "d->totalVolumeSize");
                // serveMode here and serveMode in the config item below expect different values,
                // so each class's reader is checked apart.
                c.Eq(d->serveMode, 3000000068u, "d->serveMode");
                c.Eq(d->serverVersion, "ServerEntity.serverVersion.69", "d->serverVersion");
                // hasRedundantPower is the only boolean among ServerEntity's checked members. The
                // rest are numbers and a string.
                c.Eq(d->hasRedundantPower, true, "d->hasRedundantPower");
                c.Eq(d->configCompatibility, 3000000071u, "d->configCompatibility");
                c.Eq(d->osPlatform, 3000000072u, "d->osPlatform");
                c.Eq(d->hwPlatform, 3000000073u, "d->hwPlatform");
                c.Eq(d->hwPlatform_addtion_info_1, 3000000074u, "d->hwPlatform_addtion_info_1");
            }
        }
        if (o->item.size() > 31) {
            c.Eq(o->item[31]->soap_type(), SOAP_TYPE_XavoVorunManagementService_ServerEntityBasicConfigItem, "o->item[31] (ServerEntityBasicConfigItem)");
            if (o->item[31]->soap_type() == SOAP_TYPE_XavoVorunManagementService_ServerEntityBasicConfigItem) {
                const auto* d = static_cast<const mg::ServerEntityBasicConfigItem*>(o->item[31]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->serveMode, 3000000075u, "d->serveMode");
            }
        }
        if (o->item.size() > 32) {
            c.Eq(o->item[32]->soap_type(), SOAP_TYPE_XavoVorunManagementService_ServerIndicator, "o->item[32] (ServerIndicator)");
            if (o->item[32]->soap_type() == SOAP_TYPE_XavoVorunManagementService_ServerIndicator) {
                const auto* d = static_cast<const mg::ServerIndicator*>(o->item[32]);
                c.Eq(d->id, 0u, "d->id");
                // associateServerId is a single 64-bit id, not the server/device pair that the
                // other indicators hold.
                c.Eq(d->associateServerId, 5000000076ull, "d->associateServerId");
            }
        }
        if (o->item.size() > 33) {
            c.Eq(o->item[33]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Speaker, "o->item[33] (Speaker)");
            if (o->item[33]->soap_type() == SOAP_TYPE_XavoVorunManagementService_Speaker) {
                const auto* d = static_cast<const mg::Speaker*>(o->item[33]);
                c.Eq(d->id, 0u, "d->id");
            }
        }
        if (o->item.size() > 34) {
            c.Eq(o->item[34]->soap_type(), SOAP_TYPE_XavoVorunManagementService_VideoDevice, "o->item[34] (VideoDevice)");
            if (o->item[34]->soap_type() == SOAP_TYPE_XavoVorunManagementService_VideoDevice) {
                const auto* d = static_cast<const mg::VideoDevice*>(o->item[34]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->selectProtocol, 3000000077u, "d->selectProtocol");
                // recordingStreamType is checked as a boolean and expected to be true.
                c.Eq(d->recordingStreamType, true, "d->recordingStreamType");
            }
        }
        if (o->item.size() > 35) {
            c.Eq(o->item[35]->soap_type(), SOAP_TYPE_XavoVorunManagementService_VideoDeviceIndicator, "o->item[35] (VideoDeviceIndicator)");
            if (o->item[35]->soap_type() == SOAP_TYPE_XavoVorunManagementService_VideoDeviceIndicator) {
                const auto* d = static_cast<const mg::VideoDeviceIndicator*>(o->item[35]);
                c.Eq(d->id, 0u, "d->id");
                c.Eq(d->associateDeviceId.server, 5000000078ull, "d->associateDeviceId.server");
                c.Eq(d->associateDeviceId.device, 5000000079ull, "d->associateDeviceId.device");
            }
        }
    }
    // The view list holds two items, and a block checks them only when c.Get returns the list.
    if (const auto* o = c.Get<mg::ViewItemList>("ViewItemList", SOAP_TYPE_XavoVorunManagementService_ViewItemList)) {
        c.Size(o->item.size(), 2, "o->item");
        for (const auto* item : o->item) {
            // The items are of different classes, and dynamic_cast reaches their
            // SingleStreamViewItem part. It yields null, failing c.Ptr, for any item that does not
            // derive from that class.
            const auto* single = dynamic_cast<const mg::SingleStreamViewItem*>(item);
            c.Ptr(single, "o->item[i] as SingleStreamViewItem");
            // According to the heading, members with non-zero defaults are left out of these
            // items. The 1 expected on each item therefore has to come from the binding's default.
            if (single)
                c.Eq(single->currentQuadCellIndex, 1u, "currentQuadCellIndex");
        }
        // The exact-size guard indexes item[1] only when both items were read. It must be a
        // MetadataNodeViewItem, which the loop above also reached as a SingleStreamViewItem, and
        // its row must be 3.
        if (o->item.size() == 2) {
            c.Eq(o->item[1]->soap_type(), SOAP_TYPE_XavoVorunManagementService_MetadataNodeViewItem, "o->item[1]");
            c.Eq(o->item[1]->row, 3, "o->item[1]->row");
        }
    }
    // The address book holds its entries by value, not by pointer, so the one entry's members are
    // read with a dot.
    if (const auto* o = c.Get<mg::ServerAddressBook>("ServerAddressBook", SOAP_TYPE_XavoVorunManagementService_ServerAddressBook)) {
        c.Size(o->item.size(), 1, "o->item");
        if (o->item.size() == 1) {
            // The single entry must read enable as true and lanPort as 6.
            c.Eq(o->item[0].enable, true, "o->item[0].enable");
            c.Eq(o->item[0].lanPort, 6u, "o->item[0].lanPort");
        }
    }
}

} // namespace xatest
