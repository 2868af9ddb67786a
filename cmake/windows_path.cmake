# The one rule for a path handed to a Windows program of the project under Wine: drive Z: is the
# Unix root in every Wine prefix (wineboot maps it so), so the absolute Unix path behind Z:, with
# backslashes, names the same file, and the program never reads it against its current drive.
# scripts/lib.sh has the same rule as kelvo_windows_path for the scripts.
function(kelvo_windows_path out path)
    get_filename_component(path "${path}" ABSOLUTE)
    string(REPLACE "/" "\\" path "Z:${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()
