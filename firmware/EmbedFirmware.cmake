# Generates the firmware set and links it into a target as an assembler
# file of .incbin records. Included from the folder of that target, so that
# the generated file is a source of the target's own directory.

set(ZR5310_FIRMWARE_DIR "" CACHE PATH
    "Folder with the plain segments <name>.bin to embed instead of the synthetic firmware")

# Where the generator writes: plain/ holds the plain segments (tests compare
# the program's dump with them), records/ the scrambled records.
set(ZR5310_FIRMWARE_OUT ${CMAKE_BINARY_DIR}/firmware-set CACHE INTERNAL "")

function(zr_embed_firmware target)
  set(asm ${ZR5310_FIRMWARE_OUT}/EmbeddedSegments.s)
  set(source_args)
  set(source_deps)
  if(ZR5310_FIRMWARE_DIR)
    set(source_args ${ZR5310_FIRMWARE_DIR})
    file(GLOB source_deps CONFIGURE_DEPENDS ${ZR5310_FIRMWARE_DIR}/*.bin)
  endif()
  add_custom_command(
    OUTPUT ${asm}
    COMMAND zr5310-fwgen ${ZR5310_FIRMWARE_OUT} ${source_args}
    DEPENDS zr5310-fwgen ${source_deps}
    COMMENT "Generating the embedded firmware"
    VERBATIM)
  target_sources(${target} PRIVATE ${asm})
endfunction()
