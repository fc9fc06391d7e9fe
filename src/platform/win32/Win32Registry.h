// The settings in the real per-user registry. Key paths arrive whole, root first
// ("HKEY_CURRENT_USER\Software\RQZ\Zelm\Config"); the registry itself compares names without
// regard to case and keeps each value's type.
#pragma once

#include "settings/RegistryStore.h"

namespace zelm {

class Win32RegistryStore : public IRegistryStore {
  public:
    std::optional<RegValue> GetValue(const std::string& keyPath, const std::string& name) override;
    bool SetValue(const std::string& keyPath, const std::string& name,
                  const RegValue& value) override;
    // String values through the wide calls, a byte to a character of the system's own
    // single-byte code page (the form the narrow calls stored before the program's text was
    // UTF-8).
    std::optional<RegValue> GetValueBytewise(const std::string& keyPath,
                                             const std::string& name) override;
    bool SetValueBytewise(const std::string& keyPath, const std::string& name,
                          const RegValue& value) override;
    // Each write reaches the registry at once; a batch only gathers whether all of them did.
    void BeginBatch() override;
    bool EndBatch() override;

  private:
    int m_batchDepth = 0;
    bool m_batchFailed = false;
};

}  // namespace zelm
