# Fisheye dewarpers: the ImmerVision and Korvel libraries are linked, the
# generic library is opened by name from the program folder at each Open.
target_link_libraries(xa_station_video PUBLIC IMV1 fisheyesw)
add_dependencies(xa_station_video RuDodiVor)
