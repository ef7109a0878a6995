-- The LV2 plug-in as Ardour lists and inserts it: its category (Ardour's plug-in selector files it
-- under the class lilv reports) and that it goes onto a mono track.
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:start()

for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.unique_id == "urn:ravelstone:cinderpeak" then
    print("RESULT listed name=" .. info.name .. " category=" .. info.category .. " creator=" .. info.creator)
  end
end

local folder = os.getenv("SESSION_FOLDER")
if create_session(folder, "cinderpeak", 48000) then
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  local plugin = ARDOUR.LuaAPI.new_plugin(Session, "urn:ravelstone:cinderpeak", ARDOUR.PluginType.LV2, "")
  if not plugin:isnil() and tracks:front():add_processor_by_index(plugin, 0, nil, true) == 0 then
    print("RESULT inserted name=" .. plugin:to_plugininsert():plugin(0):name())
  end
  close_session()
end
print("RESULT done")
