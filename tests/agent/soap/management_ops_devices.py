#!/usr/bin/env python3
"""The management service's device, server, product and talk operation
elements, read with `xasoap read management` (lax and strict) and written back.
Python's xml.etree parses what the writers produce; the expected names, child
order, attributes and xsi:types are written by hand from the servers' member
tables.

Usage: management_ops_devices.py XASOAP
"""
import sys
import unittest
import xml.etree.ElementTree as ET

from xasoap_read import XSI, read_management, xasoap_np

XASOAP = None
NP = None
XSI_TYPE = "{%s}type" % XSI

ENTITY = ["id", "name", "enable", "info", "uiOrder"]
SERVER_ENTITY = ["timeZone", "totalVolumeSize", "serveMode", "serverVersion", "hasRedundantPower",
                 "configCompatibility", "osPlatform", "hwPlatform", "hwPlatform-addtion-info-1"]
GROUP_IP_ENTITY = ENTITY + ["interfaceList", "brand", "model", "loginName", "password", "childList",
                            "feasibleBrand", "feasibleModel"]
ASSOCIATE_LIST = ["digitalInput", "outputRelay", "microphone", "speaker", "ptzMotor", "metadataNode",
                  "ivsChannel"]


def read(body, strict=False):
    """Reads one body element; returns (rc, the element written back or None)."""
    return read_management(XASOAP, NP, body, strict)


def np(name):
    return "{%s}%s" % (NP, name)


def tags(element):
    return [child.tag for child in element]


def texts(element):
    return [child.text or "" for child in element]


def tree(element):
    """An element's subtree as nested tuples, for comparing markup."""
    return (element.tag, dict(element.attrib), (element.text or "").strip(),
            [tree(child) for child in element])


class ReadingRules(unittest.TestCase):
    """Required members, lists of text and members without content, both modes."""

    def test_codes_and_members_after_a_lax_and_a_strict_read(self):
        # (body, lax rc, strict rc, check of the element written back)
        cases = [
            # A response without its failure list: empty list lax, refused strict.
            ('<np:getDeviceListResponse><deviceList><item><id>4</id><name>d</name><enable>true</enable>'
             '<info/><uiOrder>1</uiOrder></item></deviceList></np:getDeviceListResponse>', 0, 44,
             lambda e: (self.assertEqual(tags(e), ["failList", "deviceList"]),
                        self.assertEqual(len(e.find("failList")), 0),
                        self.assertEqual(len(e.find("deviceList")), 1))),
            ('<np:getServerListResponse/>', 0, 44,
             lambda e: (self.assertEqual(tags(e), ["failList", "serverList"]),
                        self.assertEqual([len(c) for c in e], [0, 0]))),
            # An empty text counts as present; a missing one does not.
            ('<np:detectUnitDeviceBrandModelResultResponse><brand>B</brand><model/>'
             '<feasibleBrand>FB</feasibleBrand><feasibleModel>FM</feasibleModel>'
             '</np:detectUnitDeviceBrandModelResultResponse>', 0, 0,
             lambda e: self.assertEqual(texts(e), ["B", "", "FB", "FM"])),
            ('<np:detectUnitDeviceBrandModelResultResponse><brand>B</brand>'
             '<feasibleBrand>FB</feasibleBrand><feasibleModel>FM</feasibleModel>'
             '</np:detectUnitDeviceBrandModelResultResponse>', 0, 44,
             lambda e: self.assertEqual(texts(e), ["B", "", "FB", "FM"])),
            # Two runs of items around an unknown element end in one list.
            ('<np:getProductByAttributeResponse><item>p1</item><item>p2</item><other><item>x</item></other>'
             '<item>p3</item></np:getProductByAttributeResponse>', 0, 3,
             lambda e: (self.assertEqual(tags(e), ["item"] * 3),
                        self.assertEqual(texts(e), ["p1", "p2", "p3"]))),
            ('<np:getSupportMainProductsResponse/>', 0, 0, lambda e: self.assertEqual(len(e), 0)),
            # The responses without members skip (lax) or refuse (strict) a child.
            ('<np:setCameraAssociateListResponse><failList/></np:setCameraAssociateListResponse>', 0, 3,
             lambda e: self.assertEqual(len(e), 0)),
            ('<np:setCameraParameterResponse/>', 0, 0, lambda e: self.assertEqual(len(e), 0)),
            # A literal member may be missing in both modes; null writes an empty element.
            ('<np:getCameraParameterResponse/>', 0, 0,
             lambda e: (self.assertEqual(tags(e), ["resultXMLString"]), self.assertEqual(len(e[0]), 0),
                        self.assertIsNone(e[0].text))),
            # A list container held by value is required even in a request.
            ('<np:getDeviceList><sessionId>1</sessionId><serverId>2</serverId></np:getDeviceList>', 0, 44,
             lambda e: self.assertEqual(tags(e), ["sessionId", "serverId", "unitDeviceIdList"])),
            # The association table is held by value: an empty one satisfies strict.
            ('<np:getCameraAssociateListResponse><cameraAssociateList/></np:getCameraAssociateListResponse>',
             0, 0, lambda e: (self.assertEqual(tags(e), ["cameraAssociateList"]),
                              self.assertEqual(len(e[0]), 0))),
            # "failList" is not the first member of np:addUnitDevicesResponse.
            ('<np:addUnitDevicesResponse><failList><item><id>1</id><errorCode>2</errorCode></item></failList>'
             '<allocatedChildIdList/></np:addUnitDevicesResponse>', 0, 3,
             lambda e: (self.assertEqual(tags(e), ["allocatedIdList", "allocatedChildIdList"]),
                        self.assertEqual(len(e[0]), 0))),
        ]
        for body, lax, strict, check in cases:
            with self.subTest(body=body[:60]):
                rc, element = read(body)
                self.assertEqual(rc, lax)
                check(element)
                self.assertEqual(read(body, strict=True)[0], strict)

    def test_talk_sound_names_begin_with_a_capital(self):
        body = '<np:{0}><sessionId>1</sessionId><id server="2" device="3"/></np:{0}>'
        for op in ["GetTalkSoundCodec", "GetTalkSoundCustomParam", "GetTalkSoundSampleRequest"]:
            with self.subTest(op=op):
                rc, element = read(body.format(op), strict=True)
                self.assertEqual(rc, 0)
                self.assertEqual(element.tag, np(op))
                self.assertEqual(element.find("id").attrib, {"server": "2", "device": "3"})
                lower = "g" + op[1:]
                self.assertEqual(read(body.format(lower))[0], 3)


class WireForm(unittest.TestCase):
    """What the writers produce for the members of these elements."""

    def test_request_members_come_back_in_order(self):
        rc, e = read('<np:getDeviceList><unitDeviceIdList><id>9223372036854775808</id><id>0</id>'
                     '</unitDeviceIdList><serverId>18446744073709551615</serverId><sessionId>7</sessionId>'
                     '</np:getDeviceList>', strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["sessionId", "serverId", "unitDeviceIdList"])
        self.assertEqual(texts(e)[:2], ["7", "18446744073709551615"])
        self.assertEqual(tags(e[2]), ["id", "id"])
        self.assertEqual(texts(e[2]), ["9223372036854775808", "0"])

        rc, e = read('<np:removeUnitDevices><unitDeviceIdList><id>5</id></unitDeviceIdList><serverId>3</serverId>'
                     '<commitId>2</commitId><sessionId>1</sessionId></np:removeUnitDevices>', strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["sessionId", "commitId", "serverId", "unitDeviceIdList"])

        rc, e = read('<np:getCameraAssociateList><sessionId>3</sessionId></np:getCameraAssociateList>')
        self.assertEqual((rc, tags(e), texts(e)), (0, ["sessionId"], ["3"]))

    def test_literal_xml_goes_through_unescaped_and_text_escaped(self):
        markup = '<cfg a="1"><p name="x&amp;y" v="&lt;">t &amp; u</p><q/></cfg>'
        rc, e = read('<np:setCameraParameter><sessionId>1</sessionId><commitId>2</commitId>'
                     '<id server="3" device="4"/><inputXMLString>%s</inputXMLString></np:setCameraParameter>'
                     % markup, strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["sessionId", "commitId", "id", "inputXMLString"])
        self.assertEqual([tree(c) for c in e.find("inputXMLString")], [tree(ET.fromstring(markup))])

        rc, e = read('<np:GetTalkSoundCodecResponse><resultXMLString><codec rate="8000">G.711</codec>'
                     '</resultXMLString></np:GetTalkSoundCodecResponse>')
        self.assertEqual(rc, 0)
        self.assertEqual(tree(e.find("resultXMLString")[0]), ("codec", {"rate": "8000"}, "G.711", []))

        # A null request text writes an empty element.
        rc, e = read('<np:getCameraParameter><sessionId>1</sessionId><id server="3" device="4"/>'
                     '</np:getCameraParameter>', strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["sessionId", "id", "inputXMLString"])
        self.assertEqual((len(e[2]), e[2].text), (0, None))

        # Texts are escaped and UTF-8 passes unchanged; the password is just a text member.
        password = 'p<&>"\'\u00eb'
        rc, e = read('<np:detectUnitDeviceBrandModel><sessionId>1</sessionId><serverId>2</serverId>'
                     '<ip>10.0.0.1</ip><port>80</port><user>Zo\u00eb</user>'
                     '<password>p&lt;&amp;&gt;"\'\u00eb</password><detectTotalTime>30</detectTotalTime>'
                     '</np:detectUnitDeviceBrandModel>', strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["sessionId", "serverId", "ip", "port", "user", "password", "detectTotalTime"])
        self.assertEqual(texts(e), ["1", "2", "10.0.0.1", "80", "Zo\u00eb", password, "30"])

    def test_device_tree_entities_by_class(self):
        body = ('<np:getDeviceListResponse><failList><item><id>8</id><errorCode>3</errorCode></item></failList>'
                '<deviceList>'
                '<item><id>1</id><name>plain</name><enable>true</enable><info/><uiOrder>0</uiOrder></item>'
                '<item><id>2</id><parentId>1</parentId><name>child</name><enable>false</enable><info>i</info>'
                '<uiOrder>1</uiOrder></item>'
                '<item xsi:type="Camera"><id>3</id><name>cam</name><enable>true</enable><info/><uiOrder>2</uiOrder>'
                '<audioAllocateSourceId>4</audioAllocateSourceId></item>'
                '<item xsi:type="DigitalInput"><id>5</id><name>di</name><enable>true</enable><info/>'
                '<uiOrder>3</uiOrder><mode>255</mode></item>'
                '<item xsi:type="OutputRelay"><id>6</id><name>do</name><enable>true</enable><info/>'
                '<uiOrder>4</uiOrder><mode>1</mode></item>'
                '<item xsi:type="VideoDevice"><id>7</id><name>unit</name><enable>true</enable><info/>'
                '<uiOrder>5</uiOrder><interfaceList/><brand>b</brand><model>m</model><loginName>l</loginName>'
                '<password>pw</password><childList><item xsi:type="Microphone"><id>9</id><name>mic</name>'
                '<enable>true</enable><info/><uiOrder>0</uiOrder></item></childList><feasibleBrand/>'
                '<feasibleModel/><selectProtocol>2</selectProtocol><recordingStreamType>false</recordingStreamType>'
                '</item></deviceList></np:getDeviceListResponse>')
        rc, e = read(body, strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["failList", "deviceList"])
        self.assertEqual(texts(e.find("failList/item")), ["8", "3"])
        items = list(e.find("deviceList"))
        expected = [
            (None, ENTITY),
            (None, ["parentId"] + ENTITY),
            ("Camera", ENTITY + ["audioAllocateSourceId"]),
            ("DigitalInput", ENTITY + ["mode"]),
            ("OutputRelay", ENTITY + ["mode"]),
            ("VideoDevice", GROUP_IP_ENTITY + ["selectProtocol", "recordingStreamType"]),
        ]
        self.assertEqual(tags(e.find("deviceList")), ["item"] * len(expected))
        for item, (xsi_type, members) in zip(items, expected):
            with self.subTest(xsi_type=xsi_type, id=item.findtext("id")):
                self.assertEqual(item.get(XSI_TYPE), xsi_type)
                self.assertEqual(tags(item), members)
        self.assertEqual(items[1].findtext("parentId"), "1")
        self.assertEqual(items[3].findtext("mode"), "255")
        self.assertEqual(items[5].findtext("recordingStreamType"), "false")
        child = items[5].find("childList/item")
        self.assertEqual((child.get(XSI_TYPE), tags(child)), ("Microphone", ENTITY))

    def test_server_list_writes_each_server_by_its_class(self):
        body = ('<np:getServerListResponse><failList/><serverList>'
                '<item xsi:type="RecordingServer"><id>1</id><name>rs</name><enable>true</enable><info/>'
                '<uiOrder>0</uiOrder><interfaceList><item><ip-LAN>10.0.0.2</ip-LAN><port-LAN>80</port-LAN>'
                '<ip-Talk/><port-Talk>0</port-Talk><ip-WAN/><port-WAN>0</port-WAN><mac/></item></interfaceList>'
                '<timeZone><areaCode>-5</areaCode><dst>1</dst></timeZone>'
                '<totalVolumeSize>9223372036854775808</totalVolumeSize><serveMode>1</serveMode>'
                '<serverVersion>3.1</serverVersion><hasRedundantPower>true</hasRedundantPower>'
                '<configCompatibility>2</configCompatibility><osPlatform>3</osPlatform><hwPlatform>4</hwPlatform>'
                '<hwPlatform-addtion-info-1>5</hwPlatform-addtion-info-1><devicePackVersion>d</devicePackVersion>'
                '<maxLiveviewConnectionOfSpec>6</maxLiveviewConnectionOfSpec>'
                '<maxPlaybackConnectionOfSpec>7</maxPlaybackConnectionOfSpec>'
                '<maxEnabledCameraNum>8</maxEnabledCameraNum><maxLiveviewConnection>9</maxLiveviewConnection>'
                '<maxPlaybackConnection>10</maxPlaybackConnection></item>'
                '</serverList></np:getServerListResponse>')
        rc, e = read(body, strict=True)
        self.assertEqual(rc, 0)
        server = e.find("serverList/item")
        self.assertEqual(server.get(XSI_TYPE), "RecordingServer")
        self.assertEqual(tags(server), ENTITY + ["interfaceList"] + SERVER_ENTITY + [
            "devicePackVersion", "maxLiveviewConnectionOfSpec", "maxPlaybackConnectionOfSpec",
            "maxEnabledCameraNum", "maxLiveviewConnection", "maxPlaybackConnection"])
        self.assertEqual(server.findtext("totalVolumeSize"), "9223372036854775808")
        self.assertEqual(server.findtext("hwPlatform-addtion-info-1"), "5")
        self.assertEqual(server.findtext("interfaceList/item/ip-LAN"), "10.0.0.2")

        rc, e = read('<np:setServerList><sessionId>1</sessionId><commitId>2</commitId><serverList>'
                     '<item xsi:type="RecordingServerBasicConfigItem"><id>1</id><name>rs</name><enable>true</enable>'
                     '<info/><uiOrder>0</uiOrder><serveMode>1</serveMode><maxLiveviewConnection>3'
                     '</maxLiveviewConnection><maxPlaybackConnection>4</maxPlaybackConnection></item>'
                     '</serverList></np:setServerList>', strict=True)
        self.assertEqual(rc, 0)
        item = e.find("serverList/item")
        self.assertEqual(item.get(XSI_TYPE), "RecordingServerBasicConfigItem")
        self.assertEqual(tags(item), ENTITY + ["serveMode", "maxLiveviewConnection", "maxPlaybackConnection"])

    def test_searched_devices_keep_their_class_and_a_null_list_writes_nothing(self):
        rc, e = read('<np:getSearchDeviceResultResponse><searchedDeviceList>'
                     '<item xsi:type="IODevice"><id>4</id><type>relay</type><addr>7</addr></item>'
                     '<item><id>5</id></item>'
                     '</searchedDeviceList></np:getSearchDeviceResultResponse>')
        self.assertEqual(rc, 0)
        io, plain = list(e.find("searchedDeviceList"))
        self.assertEqual((io.get(XSI_TYPE), tags(io)), ("IODevice", GROUP_IP_ENTITY + ["type", "addr"]))
        self.assertEqual((plain.get(XSI_TYPE), tags(plain)), ("GroupIPEntity", GROUP_IP_ENTITY))

        for op, member in [("getSearchDeviceResultResponse", "searchedDeviceList"),
                           ("getSupportIODeviceListResponse", "supportIODeviceList"),
                           ("getSupportVideoDeviceVenderModelListResponse", "supportVideoDeviceVenderModelList")]:
            with self.subTest(op=op):
                rc, e = read("<np:%s/>" % op, strict=True)
                self.assertEqual((rc, len(e)), (0, 0))
                rc, e = read("<np:%s><%s/></np:%s>" % (op, member, op), strict=True)
                self.assertEqual((rc, tags(e)), (0, [member]))

    def test_camera_associations_and_catalogue_attributes(self):
        rc, e = read('<np:setCameraAssociateList><sessionId>1</sessionId><commitId>2</commitId>'
                     '<cameraAssociateList><item serverId="0"><cameraList>'
                     '<item cameraId="0"><digitalInput/><outputRelay/><microphone/><speaker/><ptzMotor/>'
                     '<metadataNode/><ivsChannel/></item>'
                     '<item cameraId="18446744073709551615"><digitalInput><id server="1" device="2"/></digitalInput>'
                     '<outputRelay/><microphone/><speaker/><ptzMotor/><metadataNode/><ivsChannel><item>'
                     '<id server="3" device="4"/><selectedStream>1</selectedStream></item></ivsChannel></item>'
                     '</cameraList></item></cameraAssociateList></np:setCameraAssociateList>', strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["sessionId", "commitId", "cameraAssociateList"])
        server = e.find("cameraAssociateList/item")
        self.assertEqual(server.attrib, {"serverId": "0"})
        empty, full = list(server.find("cameraList"))
        self.assertEqual(empty.attrib, {"cameraId": "0"})
        self.assertEqual(tags(empty), ASSOCIATE_LIST)
        self.assertEqual([len(c) for c in empty], [0] * 7)
        self.assertEqual(full.attrib, {"cameraId": "18446744073709551615"})
        self.assertEqual(full.find("digitalInput/id").attrib, {"server": "1", "device": "2"})
        self.assertEqual(tags(full.find("ivsChannel/item")), ["id", "selectedStream"])

        # An empty vendor name is written as an empty attribute (gSOAP's form).
        rc, e = read('<np:getSupportVideoDeviceVenderModelListResponse><supportVideoDeviceVenderModelList>'
                     '<item venderName="Acme"><modelList/></item><item><modelList/></item>'
                     '</supportVideoDeviceVenderModelList></np:getSupportVideoDeviceVenderModelListResponse>')
        self.assertEqual(rc, 0)
        named, unnamed = list(e.find("supportVideoDeviceVenderModelList"))
        self.assertEqual((named.attrib, unnamed.attrib), ({"venderName": "Acme"}, {"venderName": ""}))

    def test_unit_device_changes_answer_allocated_ids(self):
        rc, e = read('<np:modifyUnitDevicesResponse><allocatedChildIdList><item><childId><id>11</id><id>12</id>'
                     '</childId><unitDeviceId>10</unitDeviceId></item></allocatedChildIdList><failList/>'
                     '</np:modifyUnitDevicesResponse>', strict=True)
        self.assertEqual(rc, 0)
        self.assertEqual(tags(e), ["failList", "allocatedChildIdList"])
        item = e.find("allocatedChildIdList/item")
        self.assertEqual(tags(item), ["unitDeviceId", "childId"])
        self.assertEqual(texts(item.find("childId")), ["11", "12"])


def main():
    global XASOAP, NP
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    XASOAP = sys.argv.pop(1)
    NP = xasoap_np(XASOAP)
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
