#!/usr/bin/env python3
"""Writes fakes of WebView2's interfaces, read from the SDK's own header, for the Windows tests.

An interface such as ICoreWebView2_28 reaches its methods through a chain of twenty-eight
interfaces, so no fake of it is written by hand. For each interface named, this writes
Stubs<Interface>: the interface with every method of it and of the interfaces it extends
(IUnknown's aside) overridden to answer E_NOTIMPL, its parameters spelled as the header spells
them so that `override` has the compiler hold each one against the real declaration. The
header also holds NotImplemented<Interface, Also...>, which gives one or more of those a
reference count and a QueryInterface, and makeFake, which makes one. A test derives from
NotImplemented and overrides only what the code under test calls.

    generate_webview2_fakes.py WebView2.h OUTPUT.h INTERFACE... [@LIST_FILE]

A list file holds one interface a line. The run fails, naming what it could not do, when an
interface is not in the header or a declaration in one of the chains does not parse.
"""
import argparse
import pathlib
import re
import sys

# The C++ half of each MIDL declaration; its C half (the vtable structs) is not read.
INTERFACE = re.compile(
    r'MIDL_INTERFACE\("[0-9a-fA-F-]{36}"\)\s*\n\s*(\w+)\s*:\s*public\s+(\w+)\s*\{')
METHOD = re.compile(
    r'virtual\s+(?P<result>[\w\s*]+?)\s+STDMETHODCALLTYPE\s+(?P<name>\w+)\s*'
    r'\((?P<parameters>[^()]*)\)\s*=\s*0\s*;')
# A type that ends in a space, `*` or `&`, then the parameter's name.
PARAMETER = re.compile(r'(?P<type>[\w\s*&]*[\s*&])(?P<name>\w+)')
COMMENT = re.compile(r'/\*.*?\*/', re.S)
ROOT = "IUnknown"


class Unreadable(Exception):
    pass


def squeeze(text):
    return " ".join(text.split())


def parse_parameters(interface, method, text):
    text = squeeze(text)
    if text in ("", "void"):
        return []
    parameters = []
    for part in text.split(","):
        part = squeeze(part)
        found = PARAMETER.fullmatch(part)
        if found is None or not re.search(r"\w", found.group("type")):
            raise Unreadable(f"{interface}::{method}: cannot read the parameter '{part}'")
        # `LPWSTR *` and `LPWSTR*` name one type; the second is how this repository writes it.
        kind = re.sub(r"\s*([*&])", r"\1", squeeze(found.group("type")))
        parameters.append((kind, found.group("name")))
    return parameters


def parse_body(interface, body):
    body = COMMENT.sub(" ", body)
    methods = []
    position = 0
    for found in METHOD.finditer(body):
        between = body[position:found.start()].replace("public:", "")
        if between.strip():
            raise Unreadable(f"{interface}: cannot read '{squeeze(between)[:120]}'")
        methods.append({
            "result": squeeze(found.group("result")),
            "name": found.group("name"),
            "parameters": parse_parameters(interface, found.group("name"),
                                           found.group("parameters")),
        })
        position = found.end()
    rest = body[position:].replace("public:", "")
    if rest.strip():
        raise Unreadable(f"{interface}: cannot read '{squeeze(rest)[:120]}'")
    return methods


def read_interfaces(text):
    """Every interface of the header: its base and its own methods, by name."""
    interfaces = {}
    for found in INTERFACE.finditer(text):
        name, base = found.group(1), found.group(2)
        end = text.find("};", found.end())
        if end < 0 or "{" in text[found.end():end]:
            raise Unreadable(f"{name}: cannot find where its declaration ends")
        interfaces[name] = (base, text[found.end():end])
    return interfaces


def chain_of(interfaces, name):
    """The interface and those it extends, the newest first, down to IUnknown's child."""
    chain = []
    while name != ROOT:
        if name not in interfaces:
            if not chain:
                raise Unreadable(f"{name} is not an interface of this header")
            raise Unreadable(f"{chain[-1]} extends {name}, which this header does not declare")
        chain.append(name)
        name = interfaces[name][0]
    return chain


def zero_result(result):
    if result == "HRESULT":
        return " return E_NOTIMPL; "
    if result == "void":
        return ""
    return " return {}; "


def stubs_class(interfaces, name):
    chain = chain_of(interfaces, name)
    lines = [
        "template <>",
        f"class Stubs<{name}> : public {name} {{",
        " public:",
    ]
    written = set()
    for member in reversed(chain):
        lines.append(f"  // {member}")
        for method in parse_body(member, interfaces[member][1]):
            signature = (method["name"], tuple(kind for kind, _ in method["parameters"]))
            # A later version that declares a method again adds no second slot to override.
            if signature in written:
                continue
            written.add(signature)
            parameters = ", ".join(f"{kind} /*{parameter}*/"
                                   for kind, parameter in method["parameters"])
            body = zero_result(method["result"])
            lines.append(f"  {method['result']} STDMETHODCALLTYPE {method['name']}({parameters})"
                         f" override {{{body}}}")
    lines += [
        "",
        " protected:",
        "  // The object as the interface `id` names when that is one of this chain's, else null.",
        "  void* interfaceFor(REFIID id) {",
    ]
    for member in chain:
        lines.append(f"    if (IsEqualIID(id, __uuidof({member}))) "
                     f"return static_cast<{member}*>(this);")
    lines += [
        "    return nullptr;",
        "  }",
        "};",
        "",
    ]
    return lines


PROLOGUE = """\
// Generated from WebView2.h by tests/windows/fakes/generate_webview2_fakes.py; do not edit.
#pragma once

#include "win/webview2_api.h"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

#include "win/com_ptr.h"

namespace marovel::fakes {

// Every method of Interface and of the interfaces it extends, IUnknown's aside, answering
// E_NOTIMPL. NotImplemented gives one or more of these a single IUnknown.
template <typename Interface>
class Stubs;
"""

EPILOGUE = """\
// A COM object of Interface (and of each of Also, when one fake stands for unrelated
// interfaces) whose methods answer E_NOTIMPL until a subclass overrides them. Its
// QueryInterface answers IUnknown and every interface of each chain; the last Release deletes
// it. Made by makeFake, holding one reference.
template <typename Interface, typename... Also>
class NotImplemented : public Stubs<Interface>, public Stubs<Also>... {
 public:
  NotImplemented() = default;
  NotImplemented(const NotImplemented&) = delete;
  NotImplemented& operator=(const NotImplemented&) = delete;
  virtual ~NotImplemented() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = findInterface(id);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The object as the interface `id` names, or null. A fake that also implements an interface
  // of its own (IStream, say) answers that one here and leaves the rest to this.
  virtual void* findInterface(REFIID id) {
    // One IUnknown for every interface: COM compares objects by it.
    if (IsEqualIID(id, IID_IUnknown))
      return static_cast<IUnknown*>(static_cast<Interface*>(this));
    for (void* found : {Stubs<Interface>::interfaceFor(id), Stubs<Also>::interfaceFor(id)...})
      if (found != nullptr) return found;
    return nullptr;
  }

 private:
  std::atomic<ULONG> references_{1};
};

// A fake of type Fake (a NotImplemented subclass), made on the heap as its last Release expects.
template <typename Fake, typename... Arguments>
ComPtr<Fake> makeFake(Arguments&&... arguments) {
  auto fake = std::make_unique<Fake>(std::forward<Arguments>(arguments)...);
  return ComPtr<Fake>::adopt(fake.release());
}

// Each fake stands in for every method of its chain.
CHECKS

}  // namespace marovel::fakes
"""


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                        fromfile_prefix_chars="@")
    arguments.add_argument("header", type=pathlib.Path)
    arguments.add_argument("output", type=pathlib.Path)
    arguments.add_argument("interfaces", nargs="+")
    options = arguments.parse_args()
    names = [name.strip() for name in options.interfaces if name.strip()]

    text = options.header.read_text(encoding="utf-8", errors="replace")
    interfaces = read_interfaces(text)
    if not interfaces:
        sys.exit(f"{options.header}: no MIDL_INTERFACE declarations found; is this WebView2.h?")
    lines = [PROLOGUE]
    try:
        for name in dict.fromkeys(names):
            lines += stubs_class(interfaces, name)
    except Unreadable as problem:
        sys.exit(f"{options.header}: {problem}; no fakes written")
    # A fake left abstract would mean a method the generator missed; the compiler says which.
    checks = [f"static_assert(!std::is_abstract_v<NotImplemented<{name}>>);"
              for name in dict.fromkeys(names)]
    new = "\n".join(lines) + "\n" + EPILOGUE.replace("CHECKS\n", "\n".join(checks) + "\n")
    if not options.output.exists() or options.output.read_text(encoding="utf-8") != new:
        options.output.write_text(new, encoding="utf-8")


if __name__ == "__main__":
    main()
