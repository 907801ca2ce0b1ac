#pragma once
// A VIEWSETTING as a management client sends a large view: `cameras` cameras,
// four to a pane position, each with every key of a camera block (or only its
// URL, leaving the rest to their defaults), the values derived from the
// position and camera numbers so a reader can check them.
#include <algorithm>
#include <string>

namespace xatest {

// The time-zone bias of camera c of block d, and its URL.
inline int ViewCameraBias(int d, int c)
{
    return -(d * 10 + c);
}

inline std::string ViewCameraUrl(int d, int c)
{
    return "xasp://10.0." + std::to_string(d) + "." + std::to_string(c + 1) + ":5150/live/" + std::to_string(c);
}

inline std::string ViewSettingHead(int cameras, bool everyKey = true)
{
    const int perPosition = 4;
    const int positions = (cameras + perPosition - 1) / perPosition;
    std::string head = "VIEWSETTING XAMX/1.0\r\nViewType: 6\r\nViewIndex: 1\r\nGridCount: " +
                       std::to_string(positions) + "\r\nIsUpdate: 0\r\n";
    for (int d = 0; d < positions; ++d) {
        const int count = std::min(perPosition, cameras - d * perPosition);
        const std::string block = "Grid" + std::to_string(d);
        head += block + "-Index: " + std::to_string(d) + "\r\n" + block + "-CamCount: " + std::to_string(count) + "\r\n";
        for (int c = 0; c < count; ++c) {
            const std::string p = block + "-Cam" + std::to_string(c) + "-";
            head += p + "Url: " + ViewCameraUrl(d, c) + "\r\n";
            if (!everyKey)
                continue;
            head += p + "Port: 5150\r\n" + p + "ServerName: NVR " +
                    std::to_string(d) + "\r\n" + p + "CameraName: Camera " + std::to_string(c) + "\r\n" + p +
                    "CameraType: Box\r\n" + p + "ServerType: XASP\r\n" + p + "ServerVersion: 2.0.0.1\r\n" + p +
                    "DeviceUniqueID: srv" + std::to_string(d) + ";0;" + std::to_string(c) + ";\r\n" + p +
                    "ServerUName: admin\r\n" + p + "ServerPass: secret\r\n" + p +
                    "TimeZoneBias: " + std::to_string(ViewCameraBias(d, c)) + "\r\n" + p + "XASPVersion: 2.0\r\n" +
                    p + "DrawZone: 1\r\n" + p + "DrawLine: 1\r\n" + p + "DrawCounter: 0\r\n" + p +
                    "DisplayFlags: 7\r\n" + p + "IMVOperation: 0\r\n" + p + "IMVPosition: 1\r\n" + p +
                    "IMVViewType: 1\r\n" + p + "IMVViewIndex: 0\r\n" + p + "IMVSpeed: 1.0\r\n";
            for (int v = 0; v < 4; ++v) {
                const std::string view = std::to_string(v);
                head += p + "IMVPan" + view + ": 0.0\r\n" + p + "IMVTilt" + view + ": 0.0\r\n" + p + "IMVZoom" +
                        view + ": 1.0\r\n";
            }
        }
    }
    return head + "\r\n";
}

} // namespace xatest
