// The settings a hosted run plays with: the settings file, with what the hack's switches set
// read in place of its own values. Only reads see the switches; the file itself is never
// written with them, so they last for the run.
#pragma once

#include <string>

#include "hosted/HostedSwitches.h"
#include "settings/Profile.h"

namespace zelm {

class SwitchedSettings : private IRegistryStore {
  public:
    // store: the settings file; it outlives this.
    SwitchedSettings(IRegistryStore& store, HostedOptions options);

    // The program's profile (its registry key set) on the settings as switched.
    CProfile& Profile() { return m_profile; }

  private:
    std::optional<RegValue> GetValue(const std::string& keyPath, const std::string& name) override;
    bool SetValue(const std::string& keyPath, const std::string& name,
                  const RegValue& value) override {
        return m_store.SetValue(keyPath, name, value);
    }
    void BeginBatch() override { m_store.BeginBatch(); }
    bool EndBatch() override { return m_store.EndBatch(); }

    IRegistryStore& m_store;
    HostedOptions m_options;
    CProfile m_profile;
    std::string m_configPath;  // folded
};

}  // namespace zelm
