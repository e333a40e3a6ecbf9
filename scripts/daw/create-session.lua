-- Creates the round-trip session in Ardour's headless Lua tool: a stereo track with strict I/O
-- holding one recorded take (test-daw.sh writes the test signal into it afterwards), the plug-in
-- inserted, a factory preset chosen from the host's list and a few parameters set as a user would.
-- Settings come from the environment (see test-daw.sh); "CORVANE-DAW OK" marks a finished run.
local dir, name = os.getenv ("CORVANE_DAW_DIR"), os.getenv ("CORVANE_DAW_NAME")
local rate = tonumber (os.getenv ("CORVANE_DAW_RATE"))
local lv2 = os.getenv ("CORVANE_DAW_FORMAT") == "lv2"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_device_name ("Silence")
local session = create_session (dir, name, rate)
assert (session, "cannot create the session")
-- Region fades would shape the take's first and last 64 samples on their way to the plug-in.
session:cfg ():set_use_region_fades (false)

local track
for t in session:new_audio_track (2, 2, nil, 1, "Input", ARDOUR.PresentationInfo.max_order,
                                  ARDOUR.TrackMode.Normal, true):iter () do
	track = t
end
track:set_strict_io (true)

-- Six seconds of input become the take.
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
session:maybe_enable_record (false)
session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (6000000)
session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (1000000)
track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)

local proc = ARDOUR.LuaAPI.new_plugin (session, os.getenv ("CORVANE_DAW_PLUGIN"),
                                       lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3, "")
assert (not proc:isnil (), "cannot instantiate the plug-in")
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "cannot insert the plug-in")
local insert = proc:to_insert ()
local plugin = insert:plugin (0)
print ("CORVANE-DAW IO", insert:input_streams ():n_audio (), insert:output_streams ():n_audio ())

-- The factory preset, then a user preset or parameter changes on top of it.
local function load (label)
	local preset = plugin:preset_by_label (label)
	assert (preset, "no preset " .. label)
	assert (plugin:load_preset (preset), "cannot load " .. label)
	ARDOUR.LuaAPI.usleep (500000) -- the plug-in applies it on its own message thread
end
load ("Classic Delays / Dotted Eighth")

if lv2 then
	load ("Corvane round trip")
else
	-- VST3 parameters are normalised; these ranges are linear.
	local settings = { ["Feedback"] = 0.6, ["Dry/Wet"] = 0.6, ["Tap 03 On"] = 1.0,
	                   ["Tap 03 Azimuth"] = (120 + 180) / 360, ["Tap 02 Pitch Shift"] = (5 + 12) / 24 }
	for i = 0, plugin:parameter_count () - 1 do
		local value = settings[plugin:parameter_label (i)]
		if value then
			assert (ARDOUR.LuaAPI.set_processor_param (proc, i, value), "cannot set " .. plugin:parameter_label (i))
		end
	end
	ARDOUR.LuaAPI.usleep (200000)
end

assert (session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
close_session ()
print ("CORVANE-DAW OK")
