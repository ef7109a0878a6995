-- The LV2 plug-in's parameters as Ardour sees them, against the values the plug-in itself holds, in
-- one step of a session's life (STEP):
--   create   a new session with a mono track and the plug-in: Ardour's values and descriptions right
--            after insertion; then a few values set through Ardour; saved.
--   reload   the saved session in a fresh Ardour: the values set before.
--   restore  a session saved by a build that had no control ports (the plug-in's own state holds
--            non-default values): the plug-in plays those values.
--   presets  every factory preset (their names from the renderer, RENDERER) is in Ardour's preset
--            list and, loaded, shows in Ardour the values the plug-in then plays.
-- The plug-in's own values are read from the state it gives Ardour to save (JUCE's base64 of the
-- processor's state, whose XML holds every parameter), so each check compares what the host shows with
-- what the plug-in plays. Every check prints a RESULT line; the test judges those lines.
local step = os.getenv("STEP")
local folder = os.getenv("SESSION_FOLDER")
local uri = "urn:ravelstone:cinderpeak"

local failures = 0
local function check(ok, what)
  if not ok then failures = failures + 1 end
  print("RESULT " .. (ok and "ok " or "FAIL ") .. step .. ": " .. what)
  return ok
end

local function close(a, b)
  return math.abs(a - b) <= 1e-5 * math.max(1, math.abs(a), math.abs(b))
end

-- JUCE's MemoryBlock::toBase64Encoding: "<size>.<characters>", six bits a character, lowest first.
local function decodeJuceBase64(text)
  local size, chars = text:match("^(%d+)%.(.*)$")
  local table64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
  local bytes, bits, numBits = {}, 0, 0
  for i = 1, #chars do
    bits = bits | ((table64:find(chars:sub(i, i), 1, true) - 1) << numBits)
    numBits = numBits + 6
    while numBits >= 8 and #bytes < tonumber(size) do
      bytes[#bytes + 1] = string.char(bits & 0xff)
      bits = bits >> 8
      numBits = numBits - 8
    end
  end
  return table.concat(bytes)
end

-- The plug-in's values by parameter ID, from the newest state Ardour saved for the processor.
local function pluginValues(processor)
  local id = processor:to_stateful():id():to_s()
  local list = io.popen("ls -1v '" .. folder .. "/plugins/" .. id .. "' 2>/dev/null")
  local newest
  for name in list:lines() do newest = name end
  list:close()
  if newest == nil then return nil end
  local file = io.open(folder .. "/plugins/" .. id .. "/" .. newest .. "/state.ttl")
  if file == nil then return nil end
  local ttl = file:read("a")
  file:close()
  local encoded = ttl:match('"(%d+%.[^"]+)"')
  if encoded == nil then return nil end
  local values = {}
  for paramId, value in decodeJuceBase64(encoded):gmatch('<PARAM id="([^"]+)" value="([^"]+)"') do
    values[paramId] = tonumber(value)
  end
  return values
end

local function save()
  Session:save_state("", false, false, false, false, false)
end

-- Ardour's view of each parameter's control port: { symbol, label, value, descriptor, control }.
-- Lua does not show a port's symbol: the saved session names each control's port by index and symbol.
local function portSymbols()
  local file = io.open(folder .. "/cinderpeak.ardour")
  local xml = file:read("a")
  file:close()
  local symbols = {}
  for line in xml:gmatch("<Controllable [^>]*>") do
    local port, symbol = line:match('parameter="(%d+)" symbol="([^"]+)"')
    if port ~= nil then symbols[tonumber(port)] = symbol end
  end
  return symbols
end

local function ardourParameters(insert)
  local plugin = insert:plugin(0)
  local symbols = portSymbols()
  local result = {}
  for port = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
      local symbol = symbols[port] or ("port " .. port)
      if symbol ~= "freeWheeling" and symbol ~= "enabled" then
        local _, refs = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
        local control = insert:to_automatable():automation_control(
          Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port), false)
        result[#result + 1] = { symbol = symbol, label = plugin:parameter_label(port), value = control:get_value(),
                                descriptor = refs[2], control = control }
      end
    end
  end
  return result
end

-- Every parameter Ardour shows equals the plug-in's own value; 19 of them.
local function checkAgainstPlugin(parameters, values, when)
  check(#parameters == 19, when .. ": Ardour shows " .. #parameters .. " parameters")
  if values == nil then
    check(false, when .. ": the plug-in's saved state was not found")
    return
  end
  for _, p in ipairs(parameters) do
    local own = values[p.symbol]
    check(own ~= nil and close(p.value, own),
          when .. ": " .. p.label .. " shows " .. p.value .. ", the plug-in plays " .. tostring(own))
  end
end

local function bySymbol(parameters)
  local result = {}
  for _, p in ipairs(parameters) do result[p.symbol] = p end
  return result
end

-- Values set through Ardour, in plain units: an 8x oversampling, the cabinet bypassed.
local changes = { mn_gain = 7.6, gate_threshold = -55, os_factor = 2, cab_bypass = 1, post_lpf = 5000 }
-- The non-default values in the state of the session saved by the build without control ports.
local savedBefore = { mn_gain = 7.6, gate_threshold = -55, os_factor = 2, cab_bypass = 1 }

local function checkDescriptions(parameters)
  local p = bySymbol(parameters)
  for _, symbol in ipairs({ "mn_master_bypass", "cab_bypass", "ir_phase_invert" }) do
    check(p[symbol].descriptor.toggled, p[symbol].label .. " is a switch")
  end
  local choices = { os_factor = { "2x", "4x", "8x" }, os_mode = { "IIR (Min-Phase)", "Linear Phase" },
                    ir_a_stock = { "1x12 Open Ceramic", "1x12 Open Alnico", "4x12 Closed Heavy" } }
  for symbol, labels in pairs(choices) do
    local d = p[symbol].descriptor
    local points = ARDOUR.LuaAPI.desc_scale_points(d)
    local shown = {}
    for label, value in pairs(points) do shown[math.floor(value + 0.5) + 1] = label end
    check(d.enumeration and not d.toggled and table.concat(shown, "|") == table.concat(labels, "|"),
          p[symbol].label .. " is a list of " .. table.concat(shown, "|"))
  end
  for symbol, unit in pairs({ input_gain = "dB", gate_threshold = "dB", output_level = "dB", post_hpf = "Hz",
                              post_lpf = "Hz" }) do
    check(p[symbol].descriptor.print_fmt:find(unit, 1, true) ~= nil,
          p[symbol].label .. " shows its unit: " .. p[symbol].descriptor.print_fmt)
  end
end

local function run(seconds)
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1e6))
end

local function findInsert()
  local route = Session:route_by_name("Guitar")
  local processor = route:nth_plugin(0)
  return processor, processor:to_plugininsert()
end

-- A new session with a mono track "Guitar" and the plug-in inserted on it.
local function newSessionWithThePlugin()
  assert(create_session(folder, "cinderpeak", 48000), "no session")
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  local processor = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  assert(tracks:front():add_processor_by_index(processor, 0, nil, true) == 0, "not inserted")
  return processor
end

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:start()

if step == "create" then
  local processor = newSessionWithThePlugin()
  run(0.3)
  save()
  local parameters = ardourParameters(processor:to_plugininsert())
  checkAgainstPlugin(parameters, pluginValues(processor), "after insertion")
  checkDescriptions(parameters)

  for _, p in ipairs(parameters) do
    if changes[p.symbol] ~= nil then p.control:set_value(changes[p.symbol], PBD.GroupControlDisposition.NoGroup) end
  end
  run(0.5)
  save()
  parameters = ardourParameters(processor:to_plugininsert())
  checkAgainstPlugin(parameters, pluginValues(processor), "after setting")
  for _, p in ipairs(parameters) do
    if changes[p.symbol] ~= nil then
      check(close(p.value, changes[p.symbol]), "set " .. p.label .. " reads " .. p.value)
    end
  end
  close_session()
elseif step == "presets" then
  local processor = newSessionWithThePlugin()
  local plugin = processor:to_plugininsert():plugin(0)
  local names = io.popen("'" .. os.getenv("RENDERER") .. "' --list-presets")
  local count = 0
  for name in names:lines() do
    count = count + 1
    local preset = plugin:preset_by_label(name)
    if check(preset ~= nil and preset.valid, "Ardour lists the preset " .. name) then
      check(plugin:load_preset(preset), "Ardour loads " .. name)
      run(0.3)
      save()
      checkAgainstPlugin(ardourParameters(processor:to_plugininsert()), pluginValues(processor), name)
    end
  end
  names:close()
  check(count >= 6, count .. " factory presets")
  close_session()
elseif step == "reload" or step == "restore" then
  assert(load_session(folder, "cinderpeak"), "no session")
  local processor, insert = findInsert()
  run(0.5)
  save()
  local parameters = ardourParameters(insert)
  local values = pluginValues(processor)
  check(values ~= nil, "the plug-in's state was saved")
  values = values or {}
  for symbol, value in pairs(step == "reload" and changes or savedBefore) do
    check(values[symbol] ~= nil and close(values[symbol], value),
          "the plug-in plays " .. symbol .. " = " .. tostring(values[symbol]) .. " after loading")
  end
  if step == "reload" then
    checkAgainstPlugin(parameters, values, "after reload")
  end
  close_session()
end

print("RESULT " .. step .. " finished with " .. failures .. " failures")
