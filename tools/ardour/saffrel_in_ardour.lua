-- Headless Ardour check: what Ardour holds for the Saffrel plug-in's parameters.
-- Run through ardour7-lua (luasession). Driven by saffrel_in_ardour.sh, which sets:
--   SAFFREL_FORMAT   LV2 | VST3
--   SAFFREL_ID       LV2 URI, or VST3 unique id (empty: look up by name)
--   SAFFREL_NAME     plug-in name as listed by Ardour
--   SAFFREL_SESSDIR  folder in which the session is created
--   SAFFREL_OUT      file that receives machine-readable lines
--   SAFFREL_SET_KEY / SAFFREL_SET_VALUE   parameter to set and its value
--   SAFFREL_PROGRAM  program index whose preset is loaded
--   SAFFREL_RUN_MS   how long the engine runs between steps

local fmt      = os.getenv("SAFFREL_FORMAT") or "LV2"
local plug_id  = os.getenv("SAFFREL_ID") or ""
local plug_nm  = os.getenv("SAFFREL_NAME") or "Corvanta Saffrel"
local sessdir  = assert(os.getenv("SAFFREL_SESSDIR"), "SAFFREL_SESSDIR not set")
local outpath  = assert(os.getenv("SAFFREL_OUT"), "SAFFREL_OUT not set")
local set_key  = os.getenv("SAFFREL_SET_KEY") or "ampGain"
local set_val  = tonumber(os.getenv("SAFFREL_SET_VALUE") or "0.8")
local program  = tonumber(os.getenv("SAFFREL_PROGRAM") or "3")
local run_ms   = tonumber(os.getenv("SAFFREL_RUN_MS") or "1500")

local out = assert(io.open(outpath, "w"))
local function emit(...)
	local t = {...}
	for i = 1, #t do t[i] = tostring(t[i]) end
	out:write(table.concat(t, "\t"), "\n")
	out:flush()
end
local function fail(msg)
	emit("ERROR", msg)
	print("ERROR: " .. msg)
	out:close()
	os.exit(3)
end

local function run_engine()
	-- the engine's process thread keeps calling the plug-in while we sleep
	ARDOUR.LuaAPI.usleep(run_ms * 1000)
end

local function main()
-- engine + session -------------------------------------------------------
local be = AudioEngine:set_backend("None (Dummy)", "", "")
if not be then fail("the 'None (Dummy)' backend is not available") end
if AudioEngine:start(false) ~= 0 then fail("engine did not start") end
local sname = "saffrel_" .. fmt
local s = create_session(sessdir, sname, 48000)
if not s or not Session then fail("create_session failed in " .. sessdir) end
emit("SESSION", sessdir, sname)

local tl = Session:new_audio_track(2, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tl:front()

-- find the plug-in -------------------------------------------------------
local ptype = (fmt == "VST3") and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local pinfo = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
	if p.type == ptype and (p.unique_id == plug_id or (plug_id == "" and p.name == plug_nm)) then
		plug_id = p.unique_id
		pinfo = p
		emit("FOUND", fmt, p.name, p.unique_id)
	end
	if p.type == ptype and p.name == plug_nm then
		emit("LISTED", fmt, p.name, p.unique_id)
	end
end
if plug_id == "" then fail("Ardour does not list a " .. fmt .. " plug-in named '" .. plug_nm .. "'") end

local proc = ARDOUR.LuaAPI.new_plugin(Session, plug_id, ptype, "")
if proc:isnil() then fail("new_plugin returned nil for " .. plug_id) end
if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("add_processor_by_index failed") end
local pi = proc:to_insert()
local plugin = pi:plugin(0)
local auto = proc:to_automatable()

-- how Ardour exposes the parameters -----------------------------------------
-- ports (lv2:ControlPort or VST3 parameters) show up as plugin parameters;
-- LV2 patch:writable properties show up as PluginPropertyAutomation controls.
local n_ports = plugin:parameter_count()
for i = 0, n_ports - 1 do
	local _, t = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
	local pd = t[2]
	emit("PORT", i, plugin:parameter_label(i), plugin:parameter_is_input(i) and "in" or "out",
		plugin:parameter_is_control(i) and "control" or "other", pd.lower, pd.upper, pd.normal)
end

-- Ardour 7.3 does not bind PluginPropertyAutomation in Lua; property controls are
-- recognised by their "property-<uri>" name instead
local property_type = tonumber(ARDOUR.AutomationType.PluginPropertyAutomation)
local port_type = tonumber(ARDOUR.AutomationType.PluginAutomation)
emit("ENUM", "PluginPropertyAutomation", property_type, "PluginAutomation", port_type)
local controls = {}   -- ordered list of {key=, ctl=, kind=}
local function short(name)
	return (name:gsub("^property%-", ""):gsub("^.*:", ""))
end
for p in auto:all_automatable_params():iter() do
	local c = auto:automation_control(p, false)
	if not c:isnil() then
		local kind
		if c:name():find("^property%-") or p:type() == property_type then kind = "property"
		elseif p:type() == port_type then kind = "port"
		else kind = "other" end
		local d = c:desc()
		local key = (kind == "property") and short(c:name()) or c:name()
		controls[#controls + 1] = { key = key, ctl = c, kind = kind, id = p:id(), ptype = p:type() }
		emit("CONTROL", kind, p:id(), key, d.lower, d.upper, d.normal, d.toggled and "toggled" or "", d.enumeration and "enum" or "")
	end
end

local function find_control(key)
	for _, e in ipairs(controls) do
		if e.key == key then return e end
	end
	-- VST3 parameter names may differ in case/spacing
	for _, e in ipairs(controls) do
		if e.key:lower():gsub("[^%w]", "") == key:lower():gsub("[^%w]", "") then return e end
	end
	return nil
end

local function snapshot(phase)
	for _, e in ipairs(controls) do
		emit("VALUE", phase, e.kind, e.key, string.format("%.6g", e.ctl:get_value()))
	end
	local lp = plugin:last_preset()
	emit("LASTPRESET", phase, lp.valid and lp.uri or "-", lp.valid and lp.label or "-")
	-- the session snapshot file holds Ardour's controllables and the plug-in's own state
	Session:save_state(phase, false, false, false, false, false)
	emit("SAVED", phase, sessdir .. "/" .. phase .. ".ardour")
end

-- 1. after load --------------------------------------------------------------
run_engine()
snapshot("after_load")

-- 2. after a set, the way a control surface / automation would ---------------
local e = find_control(set_key)
if e then
	e.ctl:set_value(set_val, PBD.GroupControlDisposition.NoGroup)
	emit("SET", e.kind, e.key, set_val)
else
	emit("SET_FAILED", set_key, "no such control")
end
run_engine()
snapshot("after_set")

-- 3. after a preset ------------------------------------------------------------
local psets = pinfo:get_presets()
local n = 0
for ps in psets:iter() do
	emit("PRESET", n, ps.uri, ps.label, ps.user and "user" or "factory")
	n = n + 1
end
local want = nil
if fmt == "LV2" then
	-- the bundle's manifest names program K "<uri>:preset<K+1>"
	want = plugin:preset_by_uri(plug_id .. ":preset" .. tostring(program + 1))
else
	-- Ardour names VST3 program-list entries "VST3-P:<uid>:<index>"
	for _, u in ipairs({ string.format("VST3-P:%s:%d", plug_id, program),
	                     string.format("VST3-P:%s:%04d", plug_id, program) }) do
		local ps = plugin:preset_by_uri(u)
		emit("PRESET_LOOKUP", u, ps and ps.valid and "found" or "not found")
		if ps and ps.valid and not want then want = ps end
	end
	if not want then
		local ps = plugin:preset_by_label("Clean Reverb")
		emit("PRESET_LOOKUP", "label:Clean Reverb", ps and ps.valid and ps.uri or "not found")
	end
end
if want and want.valid then
	local ok = plugin:load_preset(want)
	emit("LOADPRESET", want.uri, want.label, ok)
else
	emit("LOADPRESET_FAILED", "program " .. program .. " not found among " .. n .. " presets")
end
run_engine()
snapshot("after_preset")

-- 4. reset to default ------------------------------------------------------------
local ok = pi:reset_parameters_to_default()
emit("RESET", "PluginInsert:reset_parameters_to_default", ok)
run_engine()
snapshot("after_reset")

-- 5. reopen the snapshot saved after the set, as a user reopening the project would
-- off by default: in Ardour 7.3's luasession this step hung after reopening
if os.getenv("SAFFREL_RELOAD") ~= "1" then
	emit("RELOAD_SKIPPED", "set SAFFREL_RELOAD=1 to try it")
else
close_session()
if not load_session(sessdir, "after_set") or not Session then
	emit("RELOAD_FAILED", sessdir .. "/after_set.ardour")
else
	local rt = nil
	for t in Session:get_tracks():iter() do rt = rt or t end
	proc = rt:nth_plugin(0)
	pi = proc:to_insert()
	plugin = pi:plugin(0)
	auto = proc:to_automatable()
	local old = controls
	controls = {}
	for _, e in ipairs(old) do
		local c = auto:automation_control(Evoral.Parameter(e.ptype, 0, e.id), false)
		if not c:isnil() then
			controls[#controls + 1] = { key = e.key, ctl = c, kind = e.kind, id = e.id, ptype = e.ptype }
		end
	end
	emit("RELOADED", sessdir .. "/after_set.ardour", #controls)
	run_engine()
	snapshot("after_reload")
end
end

emit("DONE")
end

local ok, err = pcall(main)
if not ok then
	fail("Lua error: " .. tostring(err))
end
out:close()
close_session()
quit()
