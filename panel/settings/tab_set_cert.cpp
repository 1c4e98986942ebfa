// Certification standard (grid code): the switch-over that the machine-type apply ends with.
#include "tab_set.h"
#include "ui_tab_set.h"

#include "certparamfile.h"
#include "devicedata.h"
#include "globalvar.h"
#include "monitorset.h"
#include "nametables.h"

#include <stdio.h>
#include <string.h>

namespace {
// Standard indices as the combo lists them and as set[53] and the converters store them.
enum { kChina, kAmerica, kAustralia, kUk };
const int kReactiveModeIndex = 94;
const float kReactiveModeOff = 255;
}

void Tab_set::setRzVersion()
{
    setRzVersion(ui->comboBox_51->currentIndex());
}

void Tab_set::setRzVersion(int standard)
{
    // Stored before anything else, and saved by savemonitorset below.
    set[53].value = standard;

    float mode = 0;
    // An unread mode, or the "off" value 255, counts as mode 0, so it is never reset.
    if (!readConfig(acView, 0, kReactiveModeIndex, &mode) || mode == kReactiveModeOff)
        mode = 0;
    // Each standard caps the reactive mode; a stored mode above the cap is reset to 1. For example
    // mode 3 under China (cap 1) becomes 1. Unknown standards keep -1 and reset nothing.
    int highestMode = -1;
    switch (standard) {
    case kAmerica:
        showData[0] = 0.1f;
        showData[1] = 0.1f;
        showData[2] = 0.02f;
        saveshowData();
        highestMode = 2;
        break;
    case kAustralia:
        highestMode = 3;
        break;
    case kChina:
    case kUk:
        highestMode = 1;
        break;
    default:
        break;
    }
    if (highestMode >= 0 && mode > highestMode)
        setAc(kReactiveModeIndex, 1);
    setAc(71, standard);
    setSts(48, standard);
    savemonitorset();

    unsigned char loaded[UI_RZ_ROWS] = {};
    // Standards outside 0..3 clear uiRzData instead of loading grid-code rows.
    if (standard >= kChina && standard <= kUk) {
        const int n = loadGridCodeRows(set[20].value == 1, standard, loaded);
        if (standard == kAustralia)
            printf("num%d\n", n);
    } else {
        memset(uiRzData, 0, sizeof uiRzData);
    }

    // The files not patched said why; the screen says that the switch-over is not complete.
    if (CertParamFile::patchAll(uiRzData, loaded) > 0)
        setTipsNow(tr("设置失败"), 5);
    // The AC display is refreshed whether or not the patching succeeded.
    initAcShow();
}
