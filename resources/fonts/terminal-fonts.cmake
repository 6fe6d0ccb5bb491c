# The terminal fonts built into the program (under ":/EditorAssets/Fonts"), taken from Debian
# packages at build time and pinned by checksum: package, version, file, SHA-256.
# DejaVu Sans Mono stands in for MesloLGS NF, which no Debian or npm package ships (MesloLGS
# descends from DejaVu Sans Mono through Menlo).
set(OBRE_TERMINAL_FONTS
  "fonts-dejavu-core|2.37-6|/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf|0f5db4f1749979d961019838b160bec74abdf7f9eca69553fe1aa856bbff49a4"
  "fonts-dejavu-core|2.37-6|/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf|2964f6dac8e6e9d71613928340f17bf868e9ea51692cca333c79e74962f02233"
)
