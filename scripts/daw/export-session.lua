-- Reloads the round-trip session at the buffer size in the environment and exports the master
-- bus as 32-bit float WAV at the session rate (export preset installed by test-daw.sh).
local dir, name = os.getenv ("CORVANE_DAW_DIR"), os.getenv ("CORVANE_DAW_NAME")
local buffer = tonumber (os.getenv ("CORVANE_DAW_BUFFER"))

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_device_name ("Silence")
backend:set_buffer_size (buffer)
local session = load_session (dir, name)
assert (session, "cannot load the session")
assert (session:get_block_size () == buffer, "the engine runs " .. session:get_block_size () .. "-frame buffers")

local export = session:simple_export ()
assert (export:set_preset ("9d6b2c1e-8a7f-4e3d-b5c4-1f2e3d4c5b6a"), "no export preset")
assert (export:run_export (), "the export failed")
close_session ()
print ("CORVANE-DAW OK")
