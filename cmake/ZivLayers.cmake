# The layers of the program and what each may use: the one place where the
# dependency rules are written. Each layer is a folder src/<layer> and a
# static library ziv_<layer>; its link line is made from this table, a
# wrong #include fails the layer_includes check, and a call into a layer it
# may not use leaves the layer's link check with an undefined reference.
#
# Bottom up. A layer may use only the layers listed for it (directly; what
# those use comes along for linking but may not be included).
set(ZIV_CORE_LAYERS platform common protocol device registry config_transfer accessory discovery operations access management app)
set(ZIV_USES_platform "")
set(ZIV_USES_common "")
set(ZIV_USES_protocol platform)
set(ZIV_USES_device protocol platform)
# The device web client: the web login, download and upload of one device.
set(ZIV_USES_config_transfer device protocol platform)
# The XRD-07 backup accessory on a serial port, and the backup and restore
# flows that join it to the web transfer steps.
set(ZIV_USES_accessory config_transfer device protocol common platform)
# The device registry: the device tables with their lock, and what the work
# on every record shares (the activity log, settings, passwords learnt).
set(ZIV_USES_registry device protocol common platform)
# The search engine: the UDP threads that fill the registry from replies.
set(ZIV_USES_discovery registry device protocol common platform)
# What is done to devices: they take the registry or the records they act
# on, never the search engine.
set(ZIV_USES_operations accessory config_transfer registry device protocol common platform)
set(ZIV_USES_access registry device protocol common platform)
# The management console's core: its database, groups and policies, and
# the threads that search ranges and poll devices through the device threads.
set(ZIV_USES_management access operations registry device protocol common platform)
set(ZIV_USES_app access operations accessory config_transfer discovery registry device protocol common platform)
# Front ends stand on the whole core; the simulator plays the device and so
# shares only the wire formats and the system layer with the program.
set(ZIV_USES_cli ${ZIV_CORE_LAYERS})
set(ZIV_USES_gui ${ZIV_CORE_LAYERS})
set(ZIV_USES_sim protocol platform)
# The privileged helper holds the capabilities: it stands on the system
# layer alone, so that as little code as possible runs with them.
set(ZIV_USES_netadmin platform)

# Where each checked folder is, relative to the source tree.
set(ZIV_FOLDER_sim tools/sim)
foreach(layer IN LISTS ZIV_CORE_LAYERS ITEMS cli gui netadmin)
  set(ZIV_FOLDER_${layer} src/${layer})
endforeach()
set(ZIV_CHECKED_FOLDERS ${ZIV_CORE_LAYERS} cli gui netadmin sim)

# Inside a layer's CMakeLists.txt: the layer's library from the folder's
# sources, linked to exactly the layers it may use.
function(ziv_add_core_layer layer)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(ziv_${layer} STATIC ${sources})
  target_include_directories(ziv_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(used IN LISTS ZIV_USES_${layer})
    target_link_libraries(ziv_${layer} PUBLIC ziv_${used})
  endforeach()
  # Every object of the layer, linked with nothing but what it may use: an
  # executable must resolve every symbol, so a call across the rules fails
  # here even when the programs, which link everything, would not notice.
  add_executable(ziv_${layer}_link_check ${PROJECT_SOURCE_DIR}/cmake/LayerLinkCheck.cpp)
  target_link_libraries(ziv_${layer}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ziv_${layer}>")
  set_target_properties(ziv_${layer}_link_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-checks)
endfunction()
