#pragma once
// The view state of one fisheye pane: what the view manager keeps per channel
// record, the dewarpers load and save, the matrix service commands move and
// the layout items of saved views carry. Copies are plain field-by-field
// copies.

struct FishEyeParameter {
    // 0 plain fisheye picture, 1 one virtual PTZ view, 2 quad view,
    // 3 full panorama, 4 perimeter or dual panorama
    int viewType = 0;
    // mount: 0 wall, 1 ceiling, 2 ground
    int cameraPosition = 0;
    // current sub-view, 1 to 4
    int view = 1;
    float pan[4] = {};
    float tilt[4] = {};
    float zoom[4] = {};

    // Stores the first three and puts all four sub-views at the one position.
    void Set(int newViewType, int newCameraPosition, int newView, float newPan, float newTilt, float newZoom)
    {
        viewType = newViewType;
        cameraPosition = newCameraPosition;
        view = newView;
        for (int i = 0; i < 4; ++i) {
            pan[i] = newPan;
            tilt[i] = newTilt;
            zoom[i] = newZoom;
        }
    }

    // The state every pane starts from and returns to.
    void Reset() { Set(0, 0, 1, 0.0f, 0.0f, 0.0f); }
};
