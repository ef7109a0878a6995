-- Eight silent guitar tracks in Debian's headless Ardour (ardour7-lua, dummy backend), each with the
-- plug-in's LV2 inserted, left to play silence for ten seconds: the chains run for their hold time and
-- then rest. Run under perf to see what the plug-in costs before and after (docs/performance.md,
-- "Silent tracks"):
--
--   perf record -F 1000 -C 4-13 -o silent.data -- taskset -c 4-13 \
--       tests/ardour/run-ardour-lua.sh "$PWD/tools/rest/ardour-silent-tracks.lua" LV2_FOLDER
--   perf report -i silent.data --time 10%-20% --no-children --sort dso   (and later slices)
local uri = "urn:ravelstone:cinderpeak"
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:start()
assert(create_session(os.getenv("SESSION_FOLDER"), "cinderpeak", 48000), "no session")

local tracks = Session:new_audio_track(1, 2, nil, 8, "Guitar", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
for track in tracks:iter() do
  local processor = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "not inserted")
end
print("RESULT eight instances inserted")
ARDOUR.LuaAPI.usleep(10 * 1000000)
close_session()
