# Preview, render scheduler and OpenGL output: GLX on the screen window, the
# renderer library, the sound library.
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(X11 REQUIRED)
target_link_libraries(xa_station_video PUBLIC XaRenderer Ampora OpenGL::OpenGL OpenGL::GLX X11::X11)
