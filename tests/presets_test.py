#!/usr/bin/env python3
"""The presets, as CMake reads CMakePresets.json, against what runs them and
what a new platform needs besides:

- every configure preset says whether it builds the tests (BUILD_TESTING),
  has a build preset of its name, a test preset of its name unless it turns
  the tests off, and a workflow preset of its name that configures, builds
  and (with the tests) tests it; each of those names its own configure
  preset;
- scripts/test-all --list builds or tests every configure and test preset
  but the release's (dist-*), names no preset that CMake does not list, and
  its steps are the ones its header lists, in that order; scripts/release
  builds every dist-* preset: the package presets (each a Debian package,
  made by its workflow) and those it names;
- each Linux cross build's toolchain file names the Debian architecture of
  its package, and scripts/install-test-deps installs its compiler;
- every preset with a toolchain file is a row of the README's platforms.

  presets_test.py SOURCE_DIR CMAKE
"""
import json
import os
import re
import subprocess
import sys

source, cmake = sys.argv[1], sys.argv[2]
failures = []


def run(*command):
    done = subprocess.run(command, cwd=source, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s failed (status %d):\n%s%s" % (" ".join(command), done.returncode,
                                                   done.stdout, done.stderr))
    return done.stdout


def listed(kind):
    """The presets of a kind that cmake --list-presets gives (hidden ones not)."""
    return re.findall(r'^  "([^"]+)"', run(cmake, "--list-presets=" + kind), re.M)


def preset_variables(name):
    """The cache variables a configure preset sets, as CMake resolves them."""
    text = run(cmake, "--preset", name, "-N")
    return dict(re.findall(r'^  ([A-Za-z_][A-Za-z0-9_]*)(?::[A-Z]+)?="(.*)"$', text, re.M))


configure, build, test = listed("configure"), listed("build"), listed("test")
workflow = listed("workflow")
variables = {name: preset_variables(name) for name in configure}
if not configure:
    failures.append("cmake --list-presets gives no configure presets")
with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as f:
    preset_file = json.load(f)
workflows = {p["name"]: p for p in preset_file.get("workflowPresets", [])}

# Each configure preset can be built and, with its tests, tested by name, by
# hand or as one workflow; whether it has the tests is the preset's to say.
for name in configure:
    if "BUILD_TESTING" not in variables[name]:
        failures.append("configure preset %r does not set BUILD_TESTING" % name)
    testing = variables[name].get("BUILD_TESTING", "ON").upper() not in ("OFF", "0", "FALSE")
    if name not in build:
        failures.append("configure preset %r has no build preset" % name)
    if testing and name not in test:
        failures.append("configure preset %r has no test preset" % name)
    if not testing and name in test:
        failures.append("configure preset %r turns the tests off, yet has a test preset" % name)
    if name not in workflow:
        failures.append("configure preset %r has no workflow preset" % name)
        continue
    steps = [(step["type"], step["name"]) for step in workflows[name]["steps"]]
    wanted = [("configure", name), ("build", name)] + ([("test", name)] if testing else [])
    if steps[:len(wanted)] != wanted or any(kind != "package" for kind, _ in steps[len(wanted):]):
        failures.append("workflow preset %r runs %s, not %s (then any package step)"
                        % (name, steps, wanted))
for name in workflow:
    if name not in configure:
        failures.append("workflow preset %r has no configure preset of its name" % name)
for kind, names in (("build", build), ("test", test)):
    for name in names:
        if name not in configure:
            failures.append("%s preset %r has no configure preset of its name" % (kind, name))

# A build or test preset that names another's configure preset builds or
# tests that one instead: follow the inherited field as CMake does.
for kind, key in (("build", "buildPresets"), ("test", "testPresets")):
    presets = {p["name"]: p for p in preset_file.get(key, [])}

    def configure_preset(name):
        preset = presets[name]
        if "configurePreset" in preset:
            return preset["configurePreset"]
        parents = preset.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            found = configure_preset(parent)
            if found is not None:
                return found
        return None

    for name in (build if kind == "build" else test):
        if configure_preset(name) != name:
            failures.append("%s preset %r runs configure preset %r"
                            % (kind, name, configure_preset(name)))

# scripts/test-all runs every preset, and says so in its header.
steps = []
for line in run("bash", "scripts/test-all", "--list").splitlines():
    title, _, names = line.partition("\t")
    steps.append((title, names.split()))
run_by_steps = {name for _, names in steps for name in names}
package = listed("package")
with open(os.path.join(source, "scripts", "release"), encoding="utf-8") as f:
    release_script = f.read()
for name in sorted(set(configure) | set(test)):
    if name.startswith("dist-"):
        if name in run_by_steps:
            failures.append("scripts/test-all runs the release's preset %r" % name)
        if name not in package and not re.search(r"\b%s\b" % re.escape(name), release_script):
            failures.append("scripts/release does not build preset %r" % name)
        continue
    if name not in run_by_steps:
        failures.append("scripts/test-all does not run preset %r" % name)
dist_packages = [name for name in package if name.startswith("dist-")]
if not dist_packages:
    failures.append("cmake --list-presets=package lists no dist-* presets for scripts/release")
for name in package:
    if name not in configure:
        failures.append("package preset %r has no configure preset of its name" % name)
    elif name.startswith("dist-") and ("package", name) not in [
            (step["type"], step["name"]) for step in workflows.get(name, {}).get("steps", [])]:
        failures.append("workflow preset %r does not make its package" % name)
if re.search(r"\bsed\b", release_script):
    failures.append("scripts/release uses sed")
for title, names in steps:
    for name in names:
        if name not in configure:
            failures.append("scripts/test-all step %r names preset %r, which cmake does not list"
                            % (title, name))
with open(os.path.join(source, "scripts", "test-all"), encoding="utf-8") as f:
    header = []
    for line in f:
        if not line.startswith("#"):
            break
        header.append(line)
items = re.findall(r"^#\s+(\d+)\. (.*)$", "".join(header), re.M)
if [int(number) for number, _ in items] != list(range(1, len(items) + 1)):
    failures.append("scripts/test-all's header numbers its steps %s"
                    % [number for number, _ in items])
if len(items) != len(steps) or any(not text.startswith(title)
                                   for (_, text), (title, _) in zip(items, steps)):
    failures.append("scripts/test-all's header lists the steps\n  %s\nwhere it runs\n  %s"
                    % ("\n  ".join(text for _, text in items),
                       "\n  ".join(title for title, _ in steps)))

# What a new platform needs beyond its presets and toolchain file.
with open(os.path.join(source, "scripts", "install-test-deps"), encoding="utf-8") as f:
    packages = set(re.findall(r"[\w.+-]+", re.sub(r"#.*", "", f.read())))
with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
    readme = f.read()
platforms = readme[readme.index("## Platforms"):]
platforms = platforms[:platforms.find("\n## ")] if "\n## " in platforms else platforms
for name in configure:
    toolchain = variables[name].get("CMAKE_TOOLCHAIN_FILE")
    if not toolchain or name.startswith("dist-"):
        continue
    if not re.search(r"^\|.*`%s`.*\|$" % re.escape(name), platforms, re.M):
        failures.append("README.md's platforms have no row for preset %r" % name)
    with open(toolchain, encoding="utf-8") as f:
        text = f.read()
    triple = re.search(r"^set\(freqresp_triple ([\w.-]+)\)", text, re.M)
    if not triple:
        continue
    if not re.search(r"^set\(freqresp_debian_architecture [\w.-]+\)", text, re.M):
        failures.append("%s names no freqresp_debian_architecture" % toolchain)
    if "g++-" + triple.group(1) not in packages:
        failures.append("scripts/install-test-deps does not install g++-%s (preset %r)"
                        % (triple.group(1), name))

for failure in failures:
    print("FAIL:", failure)
print("%d configure, %d build, %d test, %d workflow presets; %d steps of scripts/test-all; "
      "%d faults" % (len(configure), len(build), len(test), len(workflow), len(steps),
                     len(failures)))
sys.exit(1 if failures else 0)
