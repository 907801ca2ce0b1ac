# Live view, view managers and connect workers: they open live sessions
# through the XASP client's interfaces and keep the command service's grid
# records (channel record) and the XASP client's device identity.
target_link_libraries(xa_station_video PUBLIC xa_station_command xa_xasp)
