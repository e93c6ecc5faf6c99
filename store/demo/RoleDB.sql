-- Delivered users: an administrator (ROLE 0, password "admin") and an ordinary operator
-- (ROLE 1, password "1234"). Passwords are kept as salted yescrypt hashes of crypt(3), made
-- once with libxcrypt's default cost; change them at once after installing.
INSERT INTO "RoleDB" ("USERNAME", "PASSWORD", "ROLE") VALUES
  ('admin', '$y$j9T$IPIXk4Td.8btxpUi5etpD.$hNFe6BtNPGAH9lkvhd13Rb1svOj/ZjWpx1aH5wAqFVA', 0),
  ('oper', '$y$j9T$WGjSAZttBOC38hDX/Nkze0$YO3SoP/GGDcOSZWbBgxT7k1cRlFGLlnSUlXR9s3irx7', 1);
