-- What Velorin.wxs cannot say to wixl, added by scripts/package with msibuild, one
-- statement a line. @VERSION@ is the product version, @FILE_VERSION@ the four-part
-- version of Velorin.scr and MakePicture.exe, @UPGRADE_CODE@ the upgrade code.
--
-- The programs' versions: an upgrade replaces an older Velorin.scr by version.
UPDATE `File` SET `Version` = '@FILE_VERSION@' WHERE `File` = 'VelorinScr'
UPDATE `File` SET `Version` = '@FILE_VERSION@' WHERE `File` = 'MakePictureExe'
--
-- A Screensaver.bmp already beside the saver: PICTUREFOUND holds its path.
CREATE TABLE `DrLocator` (`Signature_` CHAR(72) NOT NULL, `Parent` CHAR(72), `Path` CHAR(255), `Depth` SHORT PRIMARY KEY `Signature_`, `Parent`, `Path`)
INSERT INTO `Signature` (`Signature`, `FileName`) VALUES ('ExistingPicture', 'SCREEN~1.BMP|Screensaver.bmp')
INSERT INTO `DrLocator` (`Signature_`, `Path`, `Depth`) VALUES ('ExistingPicture', '[SystemFolder]', 0)
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('PICTUREFOUND', 'ExistingPicture')
--
-- The picture: one made of PICTURE, kept made on an upgrade; else the bundled one,
-- unless someone else's is there. The conditions count at each product's first
-- install; an earlier package's picture is found by its mark in the registry.
UPDATE `Component` SET `Condition` = 'PICTURE OR MADEBEFORE' WHERE `Component` = 'MadePicture'
UPDATE `Component` SET `Condition` = 'NOT PICTURE AND NOT MADEBEFORE AND (BUNDLEDBEFORE OR NOT PICTUREFOUND)' WHERE `Component` = 'BundledPicture'
-- The made picture goes with the package (not with the older one an upgrade removes:
-- the newer shares the component).
INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) VALUES ('MadePictureFile', 'MadePicture', 'SCREEN~1.BMP|Screensaver.bmp', 'SystemFolder', 2)
--
-- Upgrades: an older Velorin (or this version of another commit) is removed once
-- this one is in place, so that the components both have (the picture) stay. A
-- newer one refuses the install, unless ALLOWDOWNGRADE=1: then it is removed too,
-- and every file replaced whatever its version.
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{@UPGRADE_CODE@}', '@VERSION@', 513, 'WIX_UPGRADE_DETECTED')
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `Attributes`, `ActionProperty`) VALUES ('{@UPGRADE_CODE@}', '@VERSION@', 1, 'WIX_DOWNGRADE_DETECTED')
INSERT INTO `Property` (`Property`, `Value`) VALUES ('SecureCustomProperties', 'WIX_UPGRADE_DETECTED;WIX_DOWNGRADE_DETECTED;ALLOWDOWNGRADE;PICTURE;FIT;PICTUREFOUND;BUNDLEDBEFORE;MADEBEFORE;SETUPVELORIN')
INSERT INTO `CustomAction` (`Action`, `Type`, `Target`) VALUES ('PreventDowngrade', 19, 'A newer Velorin is installed ([WIX_DOWNGRADE_DETECTED]): this older one is not installed over it. ALLOWDOWNGRADE=1 installs it in its place.')
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('ReplaceEveryFile', 51, 'REINSTALLMODE', 'amus')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('FindRelatedProducts', 25)
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('PreventDowngrade', 'WIX_DOWNGRADE_DETECTED AND NOT ALLOWDOWNGRADE = "1"', 26)
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('ReplaceEveryFile', 'WIX_DOWNGRADE_DETECTED', 27)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('FindRelatedProducts', 25)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('PreventDowngrade', 'WIX_DOWNGRADE_DETECTED AND NOT ALLOWDOWNGRADE = "1"', 26)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('InstallExecute', 6500)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveExistingProducts', 6510)
-- The product is registered and published under the upgrade code once the older one
-- has gone: Wine's msiexec, removing that one, removes the upgrade code's whole keys.
UPDATE `InstallExecuteSequence` SET `Sequence` = 6512 WHERE `Action` = 'RegisterProduct'
UPDATE `InstallExecuteSequence` SET `Sequence` = 6515 WHERE `Action` = 'PublishProduct'
--
-- The picture is made last, after the older Velorin has gone: nothing that can fail
-- follows it. The install location is known once costing has placed the folder.
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('FitSwitch', 'FIT = "1"', 1001)
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('InstallLocation', 'NOT Installed', 1002)
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('MakePicture', 'PICTURE AND NOT Installed', 6520)
