-- Run on the database wixl built, one statement a line (scripts/windows-msi.sh, with msibuild -q),
-- for what wixl 0.101 does not take from the source. @PERMANENT_REGISTRY@ is the
-- attributes of a permanent component whose key path is a registry value, on x64 in its 64-bit view.
--
-- HKMU: wixl writes root 4, which Windows Installer does not know; -1 is HKCU for a per-user
-- install and HKLM for a per-machine one (ALLUSERS=1).
UPDATE Registry SET Root = -1 WHERE Root = 4
-- The autostart only when asked for; the origins as the user's own setting in a per-user
-- install, on the bridge's command line (kept for upgrades) in a per-machine one.
UPDATE Component SET Condition = 'BRIDGE_AUTOSTART = "1"' WHERE Component = 'BridgeAutostart'
UPDATE Component SET Condition = 'BRIDGE_ORIGINS AND NOT ALLUSERS' WHERE Component = 'UserOrigins'
UPDATE Component SET Condition = 'BRIDGE_ORIGINS AND ALLUSERS' WHERE Component = 'MachineOrigins'
-- Bridge-Origins is a setting of the user's: a permanent component (16), which removal leaves,
-- its key path a registry value (4).
UPDATE Component SET Attributes = @PERMANENT_REGISTRY@ WHERE Component = 'UserOrigins'
-- The properties a deployment sets pass to the elevated part of a per-machine install.
UPDATE Property SET Value = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;BRIDGE_AUTOSTART;BRIDGE_ORIGINS;REMOVE_SETTINGS' WHERE Property = 'SecureCustomProperties'
-- An upgrade removes the earlier version first (wixl puts it after InstallFinalize once other
-- actions are numbered), so no file or entry of it is left to share with this one.
UPDATE InstallExecuteSequence SET Sequence = 1401 WHERE Action = 'RemoveExistingProducts'
