# The engine's folders, each one static library (quorvi_<folder>), and the
# folders each may include and link besides itself: the intended layering,
# drawn in docs/architecture.md ("Folders and their layers"). The build links
# each library to exactly these (swf/CMakeLists.txt), and cmake/CheckLayers.cmake
# fails it on an include this list does not allow.
#
#   6  playback                        the front door: runs the movie, binds the script machines
#   5  timeline
#   4  text
#   3  render
#   2  media   sound
#   1  format          input          avm1       avm2
#   0  core                           storage
#
# The script machines see the movie only through host interfaces they declare
# themselves; playback implements those. storage (AMF values and shared-object
# files) is a leaf that knows no engine type, open to both machines.
set(QUORVI_ENGINE_FOLDERS core storage format media sound input render text timeline avm1 avm2 playback)

set(QUORVI_LAYER_core)
set(QUORVI_LAYER_storage)
set(QUORVI_LAYER_format core)
set(QUORVI_LAYER_media core format)
set(QUORVI_LAYER_sound core format)
set(QUORVI_LAYER_input core)
set(QUORVI_LAYER_render core media)
set(QUORVI_LAYER_text core input render)
set(QUORVI_LAYER_timeline core input render text)
set(QUORVI_LAYER_avm1 core storage)
set(QUORVI_LAYER_avm2 core)
set(QUORVI_LAYER_playback core storage format media sound input render text timeline avm1 avm2)
