"""The stub's command line and its start-up, run for real under Wine."""
import os
import shutil
import tempfile
import unittest

from harness import STUB, StubTestCase, run_program, run_stub, windows_path

NO_DATA = ("This program performs installations and uninstallations.\r\n"
           "There is no installation data present.\r\n"
           "No uninstallation parameters were specified.\r\n\r\n"
           "You should not delete this program or execute it directly.")


def usage(message, program="halvorn-stub.exe"):
    return (message + "\r\n\r\nUsage:\r\n" + program +
            ' [/a] [/b1:"commands"] [/b2:"commands"] [/b3:"commands"] [/d:"dir"] [/n:"name"] [/u:"name"]'
            ' [/r:"program"]\r\n\r\n'
            "/a                  \tAutomatic mode.\r\n"
            '/d:"dir"        \tOverride installation directory.\r\n'
            '/b1:"commands"\tAdd commands to the end of the Pre-Installation Batch.\r\n'
            '/b2:"commands"\tAdd commands to the end of the Post-Installation Batch.\r\n'
            '/b3:"commands"\tAdd commands to the end of the Installation-Exit Batch.\r\n'
            '/n:"name"\tOverride product name.\r\n'
            '/u:"name"\tUninstall product by name.\r\n'
            '/r:"program"\tRun the specified program after a successful installation.')


class CommandLine(StubTestCase):
    def test_bad_atoms_show_the_usage_text_and_exit_1(self):
        cases = [
            ("setup", "Unexpected command line parameter:\nsetup"),
            ('/a "two words"', 'Unexpected command line parameter:\n"two words"'),
            ("/ab", "Illegal command line atom:\n/ab"),
            ('-X:"a ""quoted"" b"', 'Illegal command line atom:\n-X:"a "quoted" b"'),
            ("/u", "Product name required"),
            ("/uninstall", "Product name required"),
            ('/u:""', "Product name required"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.assertSingleFatalBox(run_stub(arguments), usage(message))

    def test_switches_past_the_nineteenth_are_ignored(self):
        run = run_stub(" ".join(["/a"] * 19 + ["bogus"] * 6))
        self.assertSingleFatalBox(run, NO_DATA)

    def test_good_switches_reach_the_installer_which_has_no_payload(self):
        run = run_stub('/a /d:"C:\\Program Files\\X" /n:"My Product" /r:"x.exe `a b`" /b1:"echo 1~~echo 2"')
        self.assertSingleFatalBox(run, NO_DATA)

    def test_uninstall_by_name_reaches_the_uninstaller_with_the_name_unquoted(self):
        run = run_stub('/u:"Some Product"')
        self.assertEqual(run.exit_code, 0)
        self.assertEqual([b["text"] for b in run.boxes()], ["No product named 'Some Product' is installed."])


class OwnFile(StubTestCase):
    def test_stub_without_payload_reports_it(self):
        self.assertSingleFatalBox(run_stub(""), NO_DATA)

    def test_program_named_without_extension_is_opened_with_exe(self):
        with tempfile.TemporaryDirectory(prefix="halvorn-e2e-") as work:
            copy = os.path.join(work, "setup.exe")
            shutil.copy(STUB, copy)
            bare = windows_path(copy)[:-4]
            run = run_program('"%s" /a' % bare, application=windows_path(copy))
            self.assertSingleFatalBox(run, NO_DATA)

    def test_unopenable_command_line_path_falls_back_to_the_module(self):
        run = run_program('"Z:\\no\\such\\folder\\setup.exe" /a', application=windows_path(STUB))
        self.assertSingleFatalBox(run, NO_DATA)


if __name__ == "__main__":
    unittest.main(verbosity=2)
