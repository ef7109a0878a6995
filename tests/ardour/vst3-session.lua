-- The VST3 plug-in in a session of Debian's headless Ardour 7.3, in two processes (run-ardour-vst3.sh
-- runs both; arg[1] names the phase):
--   create  a new session, a mono track with the plug-in on it: every control as Ardour shows it, at
--           its default; a few set through Ardour, the engine left running, JUCE's bypass switched
--           on and off, the session saved;
--   reload  a fresh Ardour loads that session: the values set came back, the others at defaults.
-- Both check the plug-in's latency as Ardour has it (what Ardour compensates) against the tests'
-- reference for the oversampling choices the plug-in holds.
-- Each phase then reads the plug-in's own state out of the session file it saved. Ardour keeps it
-- there as the plug-in's VST3 state (base64), whose component part is JUCE's XML with a
-- <PARAM id= value=> per parameter in plain units: so the values are seen in the plug-in itself, not
-- only in Ardour's controls.
--
-- What Ardour 7.3 makes of a VST3's controls, as found here:
-- - every value is the plug-in's normalised one (0..1): Ardour maps it through the controller's
--   normalizedParamToPlain, which JUCE's controller leaves as it is;
-- - a control of two positions is a toggle, one of more positions steps through them (rangesteps);
-- - no item names: Ardour 7.3 has no scale points for a VST3 control, and its parameter descriptor
--   drops the enumeration flag of a control without them, so the plug-in's list flag does not show.
--   Where an Ardour gives scale points, the script checks them as a list of the item names;
-- - the unit is not among the descriptor's fields that Lua can read.
--
-- Prints "RESULT ok ..." and "RESULT FAIL ..." per check and, only when every check of the phase
-- passed, "RESULT <phase> passed" last.
local phase = arg[1]
local expectations = dofile(os.getenv("HOST_EXPECTATIONS"))
local expected = expectations.parameters
local folder = os.getenv("SESSION_FOLDER")
local snapshot = "cinderpeak"

-- Set through Ardour in the create phase: a plain value, or the item of a switch or a choice.
local changes = {mn_gain = 7.6, gate_threshold = -55.0, os_factor = "8x", cab_bypass = "On"}

-- Knobs whose normalised position is not linear in their unit: their defaults are checked in the
-- plug-in's own state, in plain units.
local skewed = {post_hpf = true, post_lpf = true}

local checks, failures = 0, 0

local function check(ok, what)
  checks = checks + 1
  if ok then
    print("RESULT ok " .. what)
  else
    failures = failures + 1
    print("RESULT FAIL " .. what)
  end
end

local function near(a, b, tolerance)
  return a ~= nil and b ~= nil and math.abs(a - b) <= tolerance
end

local function normalised(p, plain)
  return (plain - p.min) / (p.max - p.min)
end

-- The plain value a parameter holds once the create phase made its changes.
local function plain_after_changes(p)
  local change = changes[p.id]
  if change == nil then
    return p.default
  end
  if type(change) == "string" then
    for index, text in ipairs(p.choices) do
      if text == change then
        return index - 1
      end
    end
    error(p.id .. " has no item " .. change)
  end
  return change
end

-- The plug-in's latency in samples for the oversampling choices it holds, with or without the
-- create phase's changes.
local function expected_latency(with_changes)
  local choice = {}
  for _, p in ipairs(expected) do
    choice[p.id] = with_changes and plain_after_changes(p) or p.default
  end
  return expectations.latency[choice.os_factor + 1][choice.os_mode + 1]
end

local function check_latency(proc, with_changes, when)
  local latency = proc:to_plugininsert():signal_latency()
  check(latency == expected_latency(with_changes),
        string.format("Ardour has the plug-in's latency %s as %d samples, wanted %d", when, latency,
                      expected_latency(with_changes)))
end

-- JUCE's bypass, switched on through Ardour, keeps the plug-in's delay, so the track stays aligned
-- with the others; and it is switched off again.
local function check_bypass_keeps_latency(proc, bypass_index)
  for _, on in ipairs({true, false}) do
    check(ARDOUR.LuaAPI.set_processor_param(proc, bypass_index, on and 1 or 0),
          "Ardour switches JUCE's Bypass " .. (on and "on" or "off"))
    ARDOUR.LuaAPI.usleep(300000)
    check_latency(proc, true, "with JUCE's Bypass " .. (on and "on" or "off"))
  end
end

local function descriptor(plugin, index)
  local _, refs = plugin:get_parameter_descriptor(index, ARDOUR.ParameterDescriptor())
  return refs[2]
end

-- The names of a control's scale points, in the order of their values.
local function scale_point_names(pd)
  local points = {}
  for name, value in pairs(ARDOUR.LuaAPI.desc_scale_points(pd)) do
    points[#points + 1] = {name = name, value = value}
  end
  table.sort(points, function(a, b) return a.value < b.value end)
  local names = {}
  for _, point in ipairs(points) do
    names[#names + 1] = point.name
  end
  return names
end

local function show_control(index, pd, value, names)
  print(string.format("RESULT control %d label=%q lower=%g upper=%g normal=%.6f toggled=%s enumeration=%s "
                        .. "integer_step=%s rangesteps=%d value=%.6f scale_points={%s}",
                      index, pd.label, pd.lower, pd.upper, pd.normal, tostring(pd.toggled),
                      tostring(pd.enumeration), tostring(pd.integer_step), pd.rangesteps, value,
                      table.concat(names, ", ")))
end

-- What kind of control Ardour shows for a parameter, and its default.
local function check_descriptor(p, index, pd, names)
  local where = string.format("%s (control %d)", p.name, index)
  check(pd.label == p.name, where .. " is labelled " .. p.name)
  check(pd.lower == 0 and pd.upper == 1, where .. " runs over the normalised range 0..1")
  if skewed[p.id] then
    check(pd.normal > 0 and pd.normal < 1, where .. " has its default inside the range")
  else
    check(near(pd.normal, normalised(p, p.default), 1e-5),
          string.format("%s has its default %g at %.6f", where, p.default, pd.normal))
  end

  local positions = #p.choices
  if positions == 0 then
    check(not pd.toggled and not pd.enumeration and pd.rangesteps == 0, where .. " is continuous")
  elseif p.switch then
    check(pd.toggled and not pd.enumeration, where .. " is a toggle")
  elseif #names > 0 then
    check(pd.enumeration and not pd.toggled, where .. " is a list")
    check(table.concat(names, "|") == table.concat(p.choices, "|"),
          where .. " lists " .. table.concat(p.choices, ", "))
  else
    print("RESULT note " .. where .. ": Ardour gives no item names for it, so it is no list")
    if positions == 2 then
      check(pd.toggled, where .. " has two positions, shown as a toggle")
    else
      check(not pd.toggled and pd.rangesteps == positions,
            string.format("%s steps through its %d items", where, positions))
    end
  end
end

-- Every control's value as Ardour reads it: the changes made, if with_changes, else the defaults.
local function check_values(proc, plugin, with_changes, when)
  for index, p in ipairs(expected) do
    local pd = descriptor(plugin, index - 1)
    local value = ARDOUR.LuaAPI.get_processor_param(proc, index - 1, true)
    if with_changes and changes[p.id] ~= nil then
      local plain = plain_after_changes(p)
      check(near(value, normalised(p, plain), 1e-5),
            string.format("%s %s reads %.6f, set to %s", p.name, when, value, tostring(changes[p.id])))
    else
      check(near(value, pd.normal, 1e-6), string.format("%s %s reads %.6f, its default", p.name, when, value))
    end
  end
end

local function base64_decode(text)
  local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
  local digit = {}
  for i = 1, #alphabet do
    digit[alphabet:byte(i)] = i - 1
  end
  local bytes, bits, count = {}, 0, 0
  for c in text:gmatch("[%w+/]") do
    bits = (bits << 6) | digit[c:byte()]
    count = count + 6
    if count >= 8 then
      count = count - 8
      bytes[#bytes + 1] = string.char((bits >> count) & 0xff)
      bits = bits & ((1 << count) - 1)
    end
  end
  return table.concat(bytes)
end

-- The plug-in's own values (parameter ID -> plain value) in the VST3 state of a saved session file.
local function saved_plugin_values(path)
  local file = assert(io.open(path, "r"))
  local xml = file:read("a")
  file:close()
  local values = {}
  local chunk = xml:match('type="vst3".-<chunk>([^<]*)</chunk>')
  if chunk then
    for id, value in base64_decode(chunk):gmatch('<PARAM id="([^"]+)" value="([^"]+)"') do
      values[id] = tonumber(value)
    end
  end
  return values
end

local function check_saved_state(file_name)
  local values = saved_plugin_values(folder .. "/" .. file_name)
  for _, p in ipairs(expected) do
    local plain = plain_after_changes(p)
    check(near(values[p.id], plain, 1e-4 * (p.max - p.min)),
          string.format("the plug-in's state in %s holds %s = %s, wanted %g", file_name, p.id,
                        tostring(values[p.id]), plain))
  end
end

local function listed_vst3()
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.VST3 and info.name == "Cinderpeak" then
      return info
    end
  end
  return nil
end

local function create()
  -- Ardour reads its plug-in caches once its engine first starts.
  AudioEngine:set_sample_rate(48000)
  AudioEngine:start()
  local info = listed_vst3()
  check(info ~= nil, "Ardour lists the VST3 Cinderpeak")
  if not info then
    return
  end
  print("RESULT listed creator=" .. info.creator .. " category=" .. info.category .. " id=" .. info.unique_id)

  if not create_session(folder, snapshot, 48000) then
    check(false, "a new session")
    return
  end
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, ARDOUR.PluginType.VST3, "")
  local inserted = not proc:isnil() and tracks:front():add_processor_by_index(proc, 0, nil, true) == 0
  check(inserted, "the VST3 goes onto a mono track")
  if not inserted then
    return
  end

  local plugin = proc:to_plugininsert():plugin(0)
  -- JUCE adds a bypass parameter of its own after the plug-in's.
  check(plugin:parameter_count() == #expected + 1,
        string.format("Ardour shows %d controls, the plug-in's %d and JUCE's bypass", plugin:parameter_count(),
                      #expected))
  for index, p in ipairs(expected) do
    local pd = descriptor(plugin, index - 1)
    local names = scale_point_names(pd)
    show_control(index - 1, pd, ARDOUR.LuaAPI.get_processor_param(proc, index - 1, true), names)
    check_descriptor(p, index - 1, pd, names)
  end
  local bypass = descriptor(plugin, #expected)
  show_control(#expected, bypass, ARDOUR.LuaAPI.get_processor_param(proc, #expected, true), {})
  check(bypass.label == "Bypass" and bypass.toggled, "JUCE's Bypass comes last, a toggle")
  check_values(proc, plugin, false, "when inserted")
  check_latency(proc, false, "when inserted")

  for index, p in ipairs(expected) do
    if changes[p.id] ~= nil then
      check(ARDOUR.LuaAPI.set_processor_param(proc, index - 1, normalised(p, plain_after_changes(p))),
            "Ardour sets " .. p.name .. " to " .. tostring(changes[p.id]))
    end
  end
  ARDOUR.LuaAPI.usleep(500000)
  check_values(proc, plugin, true, "after running")
  check_latency(proc, true, "after running")
  check_bypass_keeps_latency(proc, #expected)

  check(Session:save_state("", false, false, false, false, false) == 0, "the session is saved")
  check_saved_state(snapshot .. ".ardour")
end

local function reload()
  if not load_session(folder, snapshot) then
    check(false, "the saved session loads")
    return
  end
  local proc = Session:route_by_name("Guitar"):nth_plugin(0)
  local found = not proc:isnil() and proc:name() == "Cinderpeak"
  check(found, "the track has the plug-in again")
  if not found then
    return
  end
  check_values(proc, proc:to_plugininsert():plugin(0), true, "when reloaded")
  check_latency(proc, true, "when reloaded")

  check(Session:save_state("reloaded", false, false, false, false, false) == 0, "the session is saved again")
  check_saved_state("reloaded.ardour")
end

AudioEngine:set_backend("None (Dummy)", "", "")
if phase == "create" then
  create()
elseif phase == "reload" then
  reload()
else
  error("phase create or reload, not " .. tostring(phase))
end

if failures == 0 and checks > 0 then
  print(string.format("RESULT %s passed %d checks", phase, checks))
else
  print(string.format("RESULT FAIL %s: %d of %d checks failed", phase, failures, checks))
end
if Session then
  close_session()
end
