/* Everything of the toolbox stand-in. */
#pragma once

#include <Toolbox/ToolboxTypes.h>
#include <Toolbox/CarbonEvents.h>
#include <Toolbox/MacWindows.h>
#include <Toolbox/Controls.h>
#include <Toolbox/DataBrowser.h>
#include <Toolbox/HIView.h>
#include <Toolbox/Menus.h>
#include <Toolbox/Nibs.h>
#include <Toolbox/Dialogs.h>
#include <Toolbox/AppleHelp.h>
#include <Toolbox/Gestalt.h>
#include <Toolbox/Sound.h>
#include <Toolbox/Presenters.h>
#include <Toolbox/UserInput.h>
#include <Toolbox/Repaint.h>
#include <Toolbox/YASTControl.h>
#include <Toolbox/Drawing.h>
#include <Toolbox/MacMemory.h>
#include <Toolbox/Files.h>
#include <Toolbox/FileLocks.h>
#include <Toolbox/MoreFilesX.h>
#include <Toolbox/Images.h>
