# Run after the web game links (cmake -P): puts the page beside the program in OUT, with the
# service worker's BUILD stamp taken from what the page loads, so a new build replaces the
# offline copy. Variables: SRC (the project's web/ folder), OUT, PYTHON.
foreach(f index.html page.js manifest.webmanifest)
  configure_file(${SRC}/${f} ${OUT}/${f} COPYONLY)
endforeach()
if(NOT EXISTS ${OUT}/icon-512.png OR ${SRC}/make_icon.py IS_NEWER_THAN ${OUT}/icon-512.png)
  execute_process(COMMAND ${PYTHON} ${SRC}/make_icon.py ${OUT} COMMAND_ERROR_IS_FATAL ANY)
endif()
set(stamp "")
foreach(f quillmoor-parking.js quillmoor-parking.wasm quillmoor-parking.data index.html page.js manifest.webmanifest)
  file(SHA256 ${OUT}/${f} h)
  string(APPEND stamp ${h})
endforeach()
string(SHA256 BUILD "${stamp}")
string(SUBSTRING ${BUILD} 0 16 BUILD)
configure_file(${SRC}/sw.js ${OUT}/sw.js @ONLY)
