-- Builds the session for window_cycles.sh through ardour7-lua (luasession):
-- three audio tracks, the Saffrel VST3 on the first, the Saffrel LV2 on the
-- second and, when it is installed, Guitarix's amplifier on the third.
--   CYCLES_SESSDIR  folder in which the session is created
--   CYCLES_NAME     session name
--   CYCLES_VST3_NAME  the VST3's name as Ardour lists it
--   CYCLES_LV2_ID / CYCLES_GX_ID   LV2 URIs ("" to leave out)

local sessdir = assert(os.getenv("CYCLES_SESSDIR"), "CYCLES_SESSDIR not set")
local sname   = os.getenv("CYCLES_NAME") or "cycles"

local function fail(msg) print("ERROR: " .. msg); os.exit(3) end

local function main()
	if not AudioEngine:set_backend("None (Dummy)", "", "") then fail("no 'None (Dummy)' backend") end
	if AudioEngine:start(false) ~= 0 then fail("engine did not start") end
	local s = create_session(sessdir, sname, 48000)
	if not s or not Session then fail("create_session failed in " .. sessdir) end

	local vst3_name = os.getenv("CYCLES_VST3_NAME") or ""
	local vst3_id = ""
	for p in ARDOUR.LuaAPI.list_plugins():iter() do
		if p.type == ARDOUR.PluginType.VST3 and p.name == vst3_name then vst3_id = p.unique_id end
	end
	if vst3_name ~= "" and vst3_id == "" then fail("Ardour lists no VST3 named " .. vst3_name) end

	local wanted = {
		{ "Saffrel VST3", vst3_id, ARDOUR.PluginType.VST3 },
		{ "Saffrel LV2",  os.getenv("CYCLES_LV2_ID") or "",  ARDOUR.PluginType.LV2 },
		{ "Guitarix",     os.getenv("CYCLES_GX_ID") or "",   ARDOUR.PluginType.LV2 },
	}
	for _, w in ipairs(wanted) do
		local name, id, ptype = w[1], w[2], w[3]
		if id ~= "" then
			local tl = Session:new_audio_track(1, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
			local proc = ARDOUR.LuaAPI.new_plugin(Session, id, ptype, "")
			if proc:isnil() then fail("Ardour has no plug-in " .. id) end
			if tl:front():add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("could not add " .. id) end
			print("ADDED\t" .. name .. "\t" .. id)
		end
	end
	Session:save_state("", false, false, false, false, false)
	print("SAVED\t" .. sessdir)
end

main()
close_session()
AudioEngine:stop(false)
