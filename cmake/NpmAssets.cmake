# The npm assets (Monaco and the icon set) are installed into the build tree by the build,
# pinned by the committed package-lock.json; nothing from node_modules is committed.
set(OBRE_NPM_DIR ${PROJECT_BINARY_DIR}/npm)
set(OBRE_NPM_STAMP ${OBRE_NPM_DIR}/node_modules/.obre-stamp)
set(OBRE_ICONS_RCC ${PROJECT_BINARY_DIR}/obre-icons.rcc)

find_program(NPM_PROGRAM npm REQUIRED)

add_custom_command(
  OUTPUT ${OBRE_NPM_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OBRE_NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${PROJECT_SOURCE_DIR}/package.json ${PROJECT_SOURCE_DIR}/package-lock.json ${OBRE_NPM_DIR}
  COMMAND ${NPM_PROGRAM} ci --prefix ${OBRE_NPM_DIR} --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${OBRE_NPM_STAMP}
  DEPENDS ${PROJECT_SOURCE_DIR}/package.json ${PROJECT_SOURCE_DIR}/package-lock.json
  COMMENT "Installing npm assets"
  VERBATIM)

# The icon set goes into an external binary resource loaded at start, so the
# 1,500 SVG files never pass through the compiler. The brand marks the views name go with it:
# those of the simple-icons package and our own drawings (resources/marks).
set(OBRE_MARKS_TABLE ${PROJECT_SOURCE_DIR}/src/platform/ui/SymbolMarks.inc)
file(GLOB OBRE_OWN_MARKS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/marks/*.svg)
add_custom_command(
  OUTPUT ${OBRE_ICONS_RCC}
  COMMAND ${CMAKE_COMMAND}
          -DICON_DIR=${OBRE_NPM_DIR}/node_modules/@phosphor-icons/core/assets/regular
          -DSIMPLE_ICONS_DIR=${OBRE_NPM_DIR}/node_modules/simple-icons/icons
          -DOWN_MARKS_DIR=${PROJECT_SOURCE_DIR}/resources/marks
          -DMARKS=${OBRE_MARKS_TABLE}
          -DQRC=${PROJECT_BINARY_DIR}/obre-icons.qrc
          -P ${PROJECT_SOURCE_DIR}/cmake/IconsQrc.cmake
  COMMAND Qt6::rcc --binary -o ${OBRE_ICONS_RCC} ${PROJECT_BINARY_DIR}/obre-icons.qrc
  DEPENDS ${OBRE_NPM_STAMP} ${PROJECT_SOURCE_DIR}/cmake/IconsQrc.cmake ${OBRE_MARKS_TABLE} ${OBRE_OWN_MARKS}
  COMMENT "Packing the icon set"
  VERBATIM)

add_custom_target(obre_assets ALL DEPENDS ${OBRE_NPM_STAMP} ${OBRE_ICONS_RCC})

# The code editor's assets folder: the page from web/editor under "obre/" and Monaco's AMD
# build under "vs/", served to the editor's web view by its URL scheme.
set(OBRE_EDITOR_ASSETS_DIR ${PROJECT_BINARY_DIR}/EditorAssets)
set(OBRE_MONACO_STAMP ${OBRE_EDITOR_ASSETS_DIR}/vs/.obre-stamp)
file(GLOB OBRE_EDITOR_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/editor/*)
add_custom_command(
  OUTPUT ${OBRE_MONACO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${OBRE_EDITOR_ASSETS_DIR}/vs
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${OBRE_NPM_DIR}/node_modules/monaco-editor/min/vs
          ${OBRE_EDITOR_ASSETS_DIR}/vs
  COMMAND ${CMAKE_COMMAND} -E touch ${OBRE_MONACO_STAMP}
  DEPENDS ${OBRE_NPM_STAMP}
  COMMENT "Copying Monaco into the editor assets"
  VERBATIM)
set(OBRE_EDITOR_PAGE_STAMP ${OBRE_EDITOR_ASSETS_DIR}/obre/.obre-stamp)
add_custom_command(
  OUTPUT ${OBRE_EDITOR_PAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${OBRE_EDITOR_ASSETS_DIR}/obre
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/web/editor ${OBRE_EDITOR_ASSETS_DIR}/obre
  COMMAND ${CMAKE_COMMAND} -E touch ${OBRE_EDITOR_PAGE_STAMP}
  DEPENDS ${OBRE_EDITOR_PAGE_FILES}
  COMMENT "Copying the editor page into the editor assets"
  VERBATIM)
add_custom_target(obre_editor_assets ALL DEPENDS ${OBRE_MONACO_STAMP} ${OBRE_EDITOR_PAGE_STAMP})
