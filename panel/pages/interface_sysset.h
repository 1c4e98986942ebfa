#ifndef INTERFACE_SYSSET_H
#define INTERFACE_SYSSET_H

#include <QWidget>

class IdTurn;
class PageTurnAdv;
class Tab_set;
class ModbusAcDcData;
class DcdcData;
class ModbusSTSData;
namespace modbus {
class ModbusrtuDevice;
class ModbustcpDevice;
}

// The settings page of the frame (page 3): holds the settings tabs, a page picker and a module
// or branch picker. Turns the frame's side-list row into a settings sub-page, its pages into
// tabs, and hands the picked module to the settings tabs once a second.
class interface_SysSet : public QWidget {
    Q_OBJECT
public:
    explicit interface_SysSet(QWidget* parent = nullptr);

    // Makes the settings tabs and the two pickers; the frame calls it right after its form.
    void loadtab_delay();
    void setDiviceData(modbus::ModbusrtuDevice* rtu, modbus::ModbustcpDevice* tcp, ModbusAcDcData* acdc,
        DcdcData* dcdc, ModbusSTSData* sts);
    // Settings sub-page f: 0 basic, 1 machine type, 2 system, 3 monitor, 4 AC, 5 DC, 6 STS,
    // 7 AC debug, 8 DC debug, 9 upgrade.
    void change_sub_interface(int f);
    void freshme();
    int shownSubPage() const { return currentSettingsSubPage; }

signals:
    void sendcommond(int code);
    // Relay of the settings page's requests to the data-handling object.
    void sendcommond_udisk(int code);
    // True when this page is shown while a machine-type apply runs: the frame's side list then
    // takes no choice. False once the apply ends or another page is shown; told only on a change.
    void sideListLocked(bool locked);

public slots:
    // Page p (1-based) of the current sub-page.
    void _change_sub_interface(int p);
    // A login or logout: what the last user chose and did not apply is not the new user's.
    void user_changed(int level);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyRunning(bool running);
    void lockSideList(bool shown);

    Tab_set* m_tab = nullptr;
    PageTurnAdv* m_pages = nullptr;
    int m_pagesWidth = 0;
    IdTurn* m_module = nullptr;
    int currentSettingsSubPage = 0;
    // The sub-page the side list chose while an apply ran; shown once it has ended. -1: none.
    int subPageAfterApply = -1;
    bool sideListLockedNow = false;
    ModbusAcDcData* m_acdc = nullptr;
};

#endif
