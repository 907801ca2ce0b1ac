# Live view, view managers and connect workers: they open live sessions
# through the XASP client's interfaces and keep the command service's grid
# records (device identity, channel record). The XASP client itself decodes
# with this folder's decoders, so the two static libraries name each other.
target_link_libraries(xa_station_video PUBLIC xa_station_command xa_station_xasp)
