# The built UI with the probe script loaded first: cmake -DUI_DIR=... -DPROBE=... -DOUT_DIR=... -P
file(REMOVE_RECURSE "${OUT_DIR}")
file(COPY "${UI_DIR}/" DESTINATION "${OUT_DIR}")
file(COPY "${PROBE}" DESTINATION "${OUT_DIR}")
file(READ "${OUT_DIR}/index.html" page)
string(REPLACE "<head>" "<head>\n    <script type=\"module\" crossorigin src=\"/probe.js\"></script>" page "${page}")
file(WRITE "${OUT_DIR}/index.html" "${page}")
