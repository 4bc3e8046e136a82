-- The roles and the schema of a vantrel-fleet database on PostgreSQL, each
-- with no more than it needs. Run it once as a superuser, connected to the
-- database that is to hold the fleet:
--
--   createdb vantrel_fleet
--   psql -d vantrel_fleet -f /usr/share/vantrel-fleet/postgres-setup.sql
--   psql -d vantrel_fleet -c '\password vantrel_fleet_owner' -c '\password vantrel_fleet'
--
-- vantrel_fleet_owner owns the schema and runs `vantrel-fleet init`, which
-- creates the tables and brings them to a newer version after an upgrade.
-- vantrel_fleet is what the servers and the other commands connect as: it
-- may read and write the rows of the fleet's tables and nothing else (no
-- superuser, no CREATE anywhere, no other schema).
CREATE ROLE vantrel_fleet_owner LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;
CREATE ROLE vantrel_fleet LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
CREATE SCHEMA fleet AUTHORIZATION vantrel_fleet_owner;
GRANT USAGE ON SCHEMA fleet TO vantrel_fleet;
ALTER DEFAULT PRIVILEGES FOR ROLE vantrel_fleet_owner IN SCHEMA fleet
  GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO vantrel_fleet;
ALTER DEFAULT PRIVILEGES FOR ROLE vantrel_fleet_owner IN SCHEMA fleet
  GRANT USAGE, SELECT ON SEQUENCES TO vantrel_fleet;
ALTER ROLE vantrel_fleet_owner SET search_path = fleet;
ALTER ROLE vantrel_fleet SET search_path = fleet;
