# The data pack data.zip: the story scenes' pictures and music (res/assets/vn), which the game
# needs only after start-up and downloads once. It is made reproducibly: the files are staged with
# fixed permissions and times and zipped in byte order of their paths, without extra attributes
# and without folder entries (zip -X -r -D), so the same resources always give the same bytes.
#
# Included by CMakeLists.txt (encore_make_data_pack at configure time), and run as a script by the
# build when data.zip has gone missing:
#   cmake -DRES_DIR=... -DPACK_SUBDIR=... -DSTAGE_DIR=... -DOUTPUT=... -DEXPECTED_SIZE=N -P DataPack.cmake

# The pack's files, relative to res_dir, sorted.
function(encore_data_pack_files res_dir subdir out_files)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${res_dir}" "${res_dir}/${subdir}/*")
  list(SORT files)
  set(${out_files} ${files} PARENT_SCOPE)
endfunction()

function(encore_make_data_pack res_dir subdir stage_dir output out_size)
  find_program(ENCORE_ZIP_EXECUTABLE zip)
  if(NOT ENCORE_ZIP_EXECUTABLE)
    message(FATAL_ERROR "The data pack needs the zip program (Debian package zip)")
  endif()
  encore_data_pack_files("${res_dir}" "${subdir}" files)
  if(NOT files)
    message(FATAL_ERROR "The data pack would be empty: no files under ${res_dir}/${subdir}")
  endif()
  foreach(f IN LISTS files)
    if(f MATCHES "[\n;]")
      message(FATAL_ERROR "The data pack cannot hold the file name ${f}")
    endif()
  endforeach()

  file(REMOVE_RECURSE "${stage_dir}")
  foreach(f IN LISTS files)
    get_filename_component(d "${f}" DIRECTORY)
    file(COPY "${res_dir}/${f}" DESTINATION "${stage_dir}/${d}"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  # Fixed times: zip keeps each file's time (local time, as touch sets it).
  execute_process(COMMAND find . -type f -exec touch -t 200001010000 {} +
    WORKING_DIRECTORY "${stage_dir}" RESULT_VARIABLE r)
  if(NOT r EQUAL 0)
    message(FATAL_ERROR "Could not set the times of the data pack's files in ${stage_dir}")
  endif()

  string(REPLACE ";" "\n" listing "${files}")
  file(WRITE "${stage_dir}.list" "${listing}\n")
  set(part "${output}.part")
  file(REMOVE "${part}")
  execute_process(COMMAND "${ENCORE_ZIP_EXECUTABLE}" -X -r -D -q "${part}" -@
    INPUT_FILE "${stage_dir}.list" WORKING_DIRECTORY "${stage_dir}" RESULT_VARIABLE r)
  if(NOT r EQUAL 0)
    message(FATAL_ERROR "zip could not make the data pack ${output} (exit ${r})")
  endif()
  file(RENAME "${part}" "${output}")
  file(SIZE "${output}" size)
  set(${out_size} ${size} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(v RES_DIR PACK_SUBDIR STAGE_DIR OUTPUT EXPECTED_SIZE)
    if(NOT DEFINED ${v})
      message(FATAL_ERROR "DataPack.cmake needs -D${v}=...")
    endif()
  endforeach()
  encore_make_data_pack("${RES_DIR}" "${PACK_SUBDIR}" "${STAGE_DIR}" "${OUTPUT}" size)
  if(NOT size EQUAL EXPECTED_SIZE)
    message(FATAL_ERROR "The data pack is now ${size} bytes, but the build expects ${EXPECTED_SIZE}: "
      "run cmake again so the game expects the new size")
  endif()
endif()
